// What the memo holds: the description at start, and what each press appends; read
// from the files every test of the program compares with.
#pragma once

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>

// The text of tests/data/Name; ends the test program when it cannot be read.
inline QString TestData(const char* Name) {
  QFile File(QStringLiteral(TARNWICK_TEST_DATA "/") + QLatin1String(Name));
  if (!File.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(File.fileName()));
    std::exit(2);
  }
  return QString::fromUtf8(File.readAll());
}

inline const QString Description = TestData("description.txt");
inline const QString Report = TestData("report.txt");
