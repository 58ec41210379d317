#pragma once
// Test helper: a panel's toolbar shows every shown item whole, inside the
// bar, and none over another.

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

// The bar's shown direct children; the failure names each item that leaves
// the bar and each pair that overlaps.
inline ::testing::AssertionResult ToolBarItemsApart(const QWidget& bar) {
  std::vector<const QWidget*> shown;
  for (const QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->isVisible()) shown.push_back(w);
  std::string faults;
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string name = shown[i]->objectName().toStdString();
    if (!bar.rect().contains(shown[i]->geometry())) faults += " " + name + " leaves the bar;";
    for (size_t j = i + 1; j < shown.size(); ++j)
      if (shown[i]->geometry().intersects(shown[j]->geometry()))
        faults += " " + name + " and " + shown[j]->objectName().toStdString() + " overlap;";
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "toolbar " << bar.objectName().toStdString() << ":"
                                       << faults;
}
