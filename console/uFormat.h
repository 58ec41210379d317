#pragma once
// Format texts with the placeholders the language files use:
// %[index:][-][width][.precision]type with type d, u, x, s, f, g, e, n, m,
// and %% for a percent sign. Without an index the arguments are taken in
// order; an index sets the position the next ones follow. Thread: any.

#include <QString>
#include <QVariantList>

// A missing argument formats as nothing; an argument of another kind is
// converted (a text for %d becomes its number, 0 when it is none).
QString FormatText(const QString& format, const QVariantList& args);
