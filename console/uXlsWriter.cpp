#include "uXlsWriter.h"

#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

#include "grid/RecordSource.h"

namespace xls {

namespace {

// Record bodies are at most this long; a longer one goes on in CONTINUE.
constexpr int kMaxRecordData = 8224;

enum : quint16 {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kDimensions = 0x0200,
  kWindow2 = 0x023E,
  kNumber = 0x0203,
  kLabelSst = 0x00FD,
};

class Bytes {
 public:
  void u8(quint8 v) { data_.append(char(v)); }
  void u16(quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    data_.append(b, 2);
  }
  void u32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    data_.append(b, 4);
  }
  void f64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    data_.append(b, 8);
  }
  void bytes(const QByteArray& b) { data_.append(b); }
  void zeros(int n) { data_.append(QByteArray(n, '\0')); }
  // A string with a 16-bit (or 8-bit) length, written as UTF-16.
  void text(const QString& s, bool shortLength = false) {
    if (shortLength)
      u8(quint8(s.size()));
    else
      u16(quint16(s.size()));
    u8(0x01);
    for (QChar c : s) u16(c.unicode());
  }
  int size() const { return int(data_.size()); }
  QByteArray& data() { return data_; }

 private:
  QByteArray data_;
};

void record(Bytes& out, quint16 type, const QByteArray& body) {
  out.u16(type);
  out.u16(quint16(body.size()));
  out.bytes(body);
}

template <typename F>
void record(Bytes& out, quint16 type, F fill) {
  Bytes body;
  fill(body);
  record(out, type, body.data());
}

// The shared strings: each once, with its index; written into SST and its
// CONTINUE records, a string's characters split over records where they
// must be (the part after a split starts with its flags byte again).
class SharedStrings {
 public:
  quint32 add(const QString& s) {
    ++total_;
    const QString cut = s.left(32767);
    // A large text grid has as many strings as cells: no scan per cell.
    const auto known = index_.constFind(cut);
    if (known != index_.cend()) return *known;
    const quint32 at = quint32(strings_.size());
    index_.insert(cut, at);
    strings_.push_back(cut);
    return at;
  }
  void write(Bytes& out) const {
    std::vector<QByteArray> bodies(1);
    auto room = [&] { return kMaxRecordData - int(bodies.back().size()); };
    Bytes head;
    head.u32(total_);
    head.u32(quint32(strings_.size()));
    bodies.back() = head.data();
    for (const QString& s : strings_) {
      if (room() < 5) bodies.emplace_back();
      Bytes h;
      h.u16(quint16(s.size()));
      h.u8(0x01);
      bodies.back().append(h.data());
      qsizetype at = 0;
      while (at < s.size()) {
        int fits = room() / 2;
        if (fits == 0) {
          bodies.emplace_back(1, char(0x01));
          continue;
        }
        Bytes chars;
        const qsizetype n = std::min<qsizetype>(fits, s.size() - at);
        for (qsizetype i = 0; i < n; ++i) chars.u16(s[at + i].unicode());
        bodies.back().append(chars.data());
        at += n;
      }
    }
    for (size_t i = 0; i < bodies.size(); ++i) record(out, i == 0 ? kSst : kContinue, bodies[i]);
  }

 private:
  std::vector<QString> strings_;
  QHash<QString, quint32> index_;  // a string's place in strings_
  quint32 total_ = 0;
};

void bof(Bytes& out, quint16 kind) {
  record(out, kBof, [&](Bytes& b) {
    b.u16(0x0600);  // BIFF8
    b.u16(kind);
    b.u16(0x0DBB);  // build
    b.u16(0x07CC);  // year
    b.u32(0);
    b.u32(0x06);  // lowest version that can read it
  });
}

void globalsHead(Bytes& out) {
  bof(out, 0x0005);
  record(out, kCodePage, [](Bytes& b) { b.u16(1200); });  // UTF-16
  record(out, kWindow1, [](Bytes& b) {
    b.u16(0);
    b.u16(0);
    b.u16(0x4000);
    b.u16(0x2000);
    b.u16(0x0038);
    b.u16(0);  // active sheet
    b.u16(0);
    b.u16(1);
    b.u16(0x0258);
  });
  // Fonts 0 to 3 and 5 (index 4 does not exist in BIFF).
  for (int i = 0; i < 4; ++i)
    record(out, kFont, [](Bytes& b) {
      b.u16(200);  // height in twips
      b.u16(0);
      b.u16(0x7FFF);
      b.u16(400);
      b.u16(0);
      b.u8(0);
      b.u8(0);
      b.u8(0);
      b.u8(0);
      b.text("Arial", true);
    });
  // Fifteen style formats, then the one cell format every cell uses.
  for (int i = 0; i < 16; ++i)
    record(out, kXf, [i](Bytes& b) {
      b.u16(0);                                          // font
      b.u16(0);                                          // number format
      b.u16(i < 15 ? 0xFFF5 : 0x0001);                   // style / cell, locked
      b.u16(0x0020);                                     // alignment
      b.u16(0);
      b.u32(0);
      b.u32(0);
      b.u16(0x20C0);
    });
  record(out, kStyle, [](Bytes& b) {
    b.u16(0x8000);  // built-in, format 0
    b.u8(0);        // Normal
    b.u8(0xFF);
  });
}

QString sheetTitle(const QString& name, int part) {
  QString s = name.isEmpty() ? QString("Sheet") : name;
  for (QChar& c : s)
    if (QString("[]:*?/\\").contains(c)) c = ' ';
  const QString suffix = part == 0 ? QString() : QString(" (%1)").arg(part + 1);
  return s.left(31 - int(suffix.size())) + suffix;
}

void sheet(Bytes& out, SharedStrings& sst, const QStringList& captions,
           const QList<QVariantList>& rows, qsizetype from, qsizetype to, int columns) {
  bof(out, 0x0010);
  record(out, kDimensions, [&](Bytes& b) {
    b.u32(0);
    b.u32(quint32(to - from + 1));
    b.u16(0);
    b.u16(quint16(columns));
    b.u16(0);
  });
  record(out, kWindow2, [](Bytes& b) {
    b.u16(0x06B6);
    b.u16(0);
    b.u16(0);
    b.u16(0x40);
    b.u16(0);
    b.u16(0);
    b.u32(0);
  });
  auto label = [&](int row, int col, const QString& text) {
    if (text.isEmpty()) return;
    record(out, kLabelSst, [&](Bytes& b) {
      b.u16(quint16(row));
      b.u16(quint16(col));
      b.u16(15);
      b.u32(sst.add(text));
    });
  };
  for (int c = 0; c < columns; ++c) label(0, c, captions.value(c));
  for (qsizetype r = from; r < to; ++r) {
    const int row = int(r - from) + 1;
    for (int c = 0; c < columns; ++c) {
      const QVariant v = rows[r].value(c);
      if (platform::grid::isNumber(v)) {
        record(out, kNumber, [&](Bytes& b) {
          b.u16(quint16(row));
          b.u16(quint16(c));
          b.u16(15);
          b.f64(v.toDouble());
        });
      } else {
        label(row, c, v.toString());
      }
    }
  }
  record(out, kEof, QByteArray());
}

}  // namespace

QByteArray Workbook(const QString& sheetName, const QStringList& captions,
                    const QList<QVariantList>& rows) {
  const int columns = std::min<int>(int(captions.size()), kMaxColumns);
  const int parts = std::max<int>(1, int((rows.size() + kMaxDataRows - 1) / kMaxDataRows));
  // The sheets first, so that their offsets are known for the globals.
  SharedStrings sst;
  std::vector<QByteArray> sheets;
  for (int p = 0; p < parts; ++p) {
    Bytes s;
    const qsizetype from = qsizetype(p) * kMaxDataRows;
    sheet(s, sst, captions, rows, from, std::min<qsizetype>(rows.size(), from + kMaxDataRows),
          columns);
    sheets.push_back(s.data());
  }
  Bytes head;
  globalsHead(head);
  Bytes tail;
  sst.write(tail);
  record(tail, kEof, QByteArray());
  // BOUNDSHEET records sit between the two parts: their own length counts.
  std::vector<QString> titles;
  int boundLength = 0;
  for (int p = 0; p < parts; ++p) {
    titles.push_back(sheetTitle(sheetName, p));
    boundLength += 4 + 8 + 2 * int(titles.back().size());
  }
  quint32 offset = quint32(head.size() + boundLength + tail.size());
  Bytes bound;
  for (int p = 0; p < parts; ++p) {
    record(bound, kBoundSheet, [&](Bytes& b) {
      b.u32(offset);
      b.u16(0);  // visible worksheet
      b.text(titles[size_t(p)], true);
    });
    offset += quint32(sheets[size_t(p)].size());
  }
  QByteArray book = head.data() + bound.data() + tail.data();
  for (const QByteArray& s : sheets) book += s;
  return book;
}

QByteArray CompoundFile(const QString& streamName, const QByteArray& stream) {
  constexpr int kSector = 512;
  constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;
  constexpr int kHeaderFats = 109;
  // A stream under 4,096 bytes would belong in the mini stream; padding it
  // keeps it in ordinary sectors (what follows the workbook's end is not read).
  QByteArray data = stream;
  if (data.size() < 4096) data.append(QByteArray(4096 - data.size(), '\0'));
  const quint32 streamSize = quint32(data.size());
  data.append(QByteArray((kSector - data.size() % kSector) % kSector, '\0'));
  const int dataSectors = int(data.size() / kSector);
  // Data, then the directory sector, then the FAT sectors.
  int fatSectors = 1;
  while (fatSectors * (kSector / 4) < dataSectors + 1 + fatSectors) ++fatSectors;
  if (fatSectors > kHeaderFats) return {};
  const int dirSector = dataSectors;
  const int firstFat = dataSectors + 1;

  Bytes out;
  out.bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
  out.zeros(16);
  out.u16(0x003E);
  out.u16(0x0003);
  out.u16(0xFFFE);
  out.u16(9);  // 512-byte sectors
  out.u16(6);  // 64-byte mini sectors
  out.zeros(6);
  out.u32(0);  // directory sectors (version 3: 0)
  out.u32(quint32(fatSectors));
  out.u32(quint32(dirSector));
  out.u32(0);
  out.u32(4096);  // mini stream cut-off
  out.u32(kEnd);  // no mini FAT
  out.u32(0);
  out.u32(kEnd);  // no DIFAT sectors
  out.u32(0);
  for (int i = 0; i < kHeaderFats; ++i) out.u32(i < fatSectors ? quint32(firstFat + i) : kFree);
  out.bytes(data);

  // Directory: the root, the stream, two unused entries.
  auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
    Bytes e;
    const QString n = name.left(31);
    for (QChar c : n) e.u16(c.unicode());
    e.zeros(64 - 2 * int(n.size()));
    e.u16(quint16(type == 0 ? 0 : 2 * (n.size() + 1)));
    e.u8(type);
    e.u8(1);  // black
    e.u32(kFree);
    e.u32(kFree);
    e.u32(child);
    e.zeros(16 + 4 + 16);
    e.u32(start);
    e.u32(size);
    e.u32(0);
    out.bytes(e.data());
  };
  entry("Root Entry", 5, 1, kEnd, 0);
  entry(streamName, 2, kFree, 0, streamSize);
  entry(QString(), 0, kFree, 0, 0);
  entry(QString(), 0, kFree, 0, 0);

  std::vector<quint32> fat(size_t(fatSectors) * (kSector / 4), kFree);
  for (int s = 0; s < dataSectors; ++s) fat[size_t(s)] = s + 1 < dataSectors ? quint32(s + 1) : kEnd;
  fat[size_t(dirSector)] = kEnd;
  for (int f = 0; f < fatSectors; ++f) fat[size_t(firstFat + f)] = kFatSector;
  for (quint32 v : fat) out.u32(v);
  return out.data();
}

}  // namespace xls
