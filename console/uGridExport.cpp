#include "uGridExport.h"

#include <QSaveFile>
#include <algorithm>
#include <QXmlStreamWriter>

#include "grid/BandedModel.h"
#include "uXlsWriter.h"

namespace pg = platform::grid;

namespace {

QString htmlEscaped(const QString& s) {
  QString out = s.toHtmlEscaped();
  out.replace('\'', "&#39;");
  out.replace("\r\n", "<br>");
  out.replace('\n', "<br>");
  return out;
}

// XML 1.0 takes no other control characters than TAB and line breaks.
QString xmlSafe(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
  return out;
}

QString oneLine(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return out;
}

// A number keeps its type unless the column shows a text for it.
bool keepsNumber(const pg::Column& c, const QVariant& v) {
  return !c.displayText && !c.lookup && c.editor != pg::EditorKind::Check && pg::isNumber(v);
}

}  // namespace

QString TGridExport::Extension(int kind) {
  switch (kind) {
    case int(TExportKind::Html):
      return "html";
    case int(TExportKind::Excel):
      return "xls";
    case int(TExportKind::Xml):
      return "xml";
    case int(TExportKind::Text):
      return "txt";
    default:
      return QString();
  }
}

TExportTable TGridExport::Table(const pg::BandedModel& view, const QString& title,
                                bool selectedOnly) {
  TExportTable t;
  t.title = title;
  const std::vector<int> columns = view.visibleColumns();
  for (int c : columns) {
    t.fields << view.column(c).fieldName;
    t.captions << view.column(c).caption;
  }
  for (const pg::BandedModel::Row& row : view.expandedRows(selectedOnly)) {
    QVariantList values;
    QStringList texts;
    if (row.kind == pg::BandedModel::Row::Group) {
      texts << view.groupRowText(row);
      while (texts.size() < qsizetype(columns.size())) texts << QString();
      for (const QString& text : texts) values << text;
      t.values << values;
      t.texts << texts;
      t.groupLevels << row.level;
      continue;
    }
    const int record = row.record;
    for (int c : columns) {
      const QVariant v = view.value(record, c);
      const pg::Column& col = view.column(c);
      QString text = view.displayText(record, c);
      if (col.editor == pg::EditorKind::Check) text = v.toBool() ? "1" : "0";
      texts << text;
      values << (keepsNumber(col, v) ? v : QVariant(text));
    }
    t.values << values;
    t.texts << texts;
    t.groupLevels << -1;
  }
  return t;
}

QByteArray TGridExport::Html(const TExportTable& t) {
  QString out;
  out += "<!DOCTYPE html>\r\n<html><head><meta http-equiv=\"Content-Type\" "
         "content=\"text/html; charset=utf-8\"><title>" +
         htmlEscaped(t.title) + "</title></head>\r\n<body><table border=\"1\">\r\n<tr>";
  for (const QString& c : t.captions) out += "<th>" + htmlEscaped(c) + "</th>";
  out += "</tr>\r\n";
  for (qsizetype r = 0; r < t.texts.size(); ++r) {
    const QStringList& row = t.texts[r];
    if (t.isGroup(r)) {
      out += QString("<tr class=\"group\"><th colspan=\"%1\" align=\"left\" "
                     "style=\"padding-left:%2em\">")
                 .arg(std::max<qsizetype>(1, t.captions.size()))
                 .arg(t.groupLevels[r]) +
             htmlEscaped(row.value(0)) + "</th></tr>\r\n";
      continue;
    }
    out += "<tr>";
    for (const QString& v : row) out += "<td>" + htmlEscaped(v) + "</td>";
    out += "</tr>\r\n";
  }
  out += "</table></body></html>\r\n";
  return out.toUtf8();
}

QByteArray TGridExport::Xml(const TExportTable& t) {
  QByteArray bytes;
  QXmlStreamWriter w(&bytes);
  w.setAutoFormatting(true);
  w.writeStartDocument();  // version 1.0, encoding UTF-8
  w.writeStartElement("table");
  w.writeAttribute("title", xmlSafe(t.title));
  w.writeStartElement("columns");
  for (qsizetype i = 0; i < t.captions.size(); ++i) {
    w.writeStartElement("column");
    w.writeAttribute("field", xmlSafe(t.fields.value(i)));
    w.writeCharacters(xmlSafe(t.captions[i]));
    w.writeEndElement();
  }
  w.writeEndElement();
  for (qsizetype r = 0; r < t.texts.size(); ++r) {
    const QStringList& row = t.texts[r];
    if (t.isGroup(r)) {
      w.writeStartElement("group");
      w.writeAttribute("level", QString::number(t.groupLevels[r]));
      w.writeCharacters(xmlSafe(row.value(0)));
      w.writeEndElement();
      continue;
    }
    w.writeStartElement("row");
    for (qsizetype i = 0; i < row.size(); ++i) {
      w.writeStartElement("cell");
      w.writeAttribute("field", xmlSafe(t.fields.value(i)));
      w.writeCharacters(xmlSafe(row[i]));
      w.writeEndElement();
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return bytes;
}

QByteArray TGridExport::Text(const TExportTable& t) {
  QStringList lines;
  auto line = [](const QStringList& cells) {
    QStringList out;
    for (const QString& c : cells) out << oneLine(c);
    return out.join('\t');
  };
  lines << line(t.captions);
  for (const QStringList& row : t.texts) lines << line(row);
  return QByteArray("\xEF\xBB\xBF") + (lines.join("\r\n") + "\r\n").toUtf8();
}

QByteArray TGridExport::Excel(const TExportTable& t) {
  return xls::CompoundFile("Workbook", xls::Workbook(t.title, t.captions, t.values));
}

bool TGridExport::Write(const TExportTable& t, int kind, const QString& path, QString* error) {
  QByteArray bytes;
  switch (kind) {
    case int(TExportKind::Html):
      bytes = Html(t);
      break;
    case int(TExportKind::Excel):
      bytes = Excel(t);
      break;
    case int(TExportKind::Xml):
      bytes = Xml(t);
      break;
    case int(TExportKind::Text):
      bytes = Text(t);
      break;
    default:
      if (error) *error = QString("unknown export kind %1").arg(kind);
      return false;
  }
  if (bytes.isEmpty()) {
    if (error) *error = "the table is too large for the file format";
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = file.errorString();
    return false;
  }
  return true;
}
