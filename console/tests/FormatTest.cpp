/*
 * Checks FormatText() against a table of format strings, arguments and expected texts, from
 * padding and precision to missing arguments.
 */
#include "uFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatText, PlaceholdersOfTheLanguageFiles) {
  struct Case {
    const char* format;
    QVariantList args;
    const char* expected;
  };
  // An explicit index moves the position for what follows: after %0:s a plain %s takes argument 1,
  // hence "b-a-b". A missing argument gives empty text.
  const Case cases[] = {
      {"Ошибка в %s:\n%s", {"TfView2.LoadObj", "нет связи"}, "Ошибка в TfView2.LoadObj:\nнет связи"},
      {"Показано %d из %d", {3, 10}, "Показано 3 из 10"},
      {"%2.2d%2.2d", {7, 5}, "0705"},
      {"%1:s-%0:s-%s", {"a", "b"}, "b-a-b"},
      {"%0:s %1:s %0:s", {"x", "y"}, "x y x"},
      {"%5d|%-5s|", {42, "ab"}, "   42|ab   |"},
      {"100%% из %d", {5}, "100% из 5"},
      {"%s и %s", {"один"}, "один и "},
      {"%d", {"12"}, "12"},
      {"%.3f", {1.5}, "1.500"},
      {"%x", {255}, "FF"},
      {"КФ% без аргумента", {}, "КФ% без аргумента"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected))
        << c.format;
}

}  // namespace
