#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

// Poppler's tools read the PDFs back, as a reader's viewer would.
inline std::string runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().toStdString();
}

// Fonts map some ideographs and their radical look-alikes to one glyph, and
// the extracted text may name the radical; compare in compatibility form.
inline std::string nfkc(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* normalizer = icu::Normalizer2::getNFKCInstance(status);
    std::string out;
    normalizer->normalize(icu::UnicodeString::fromUTF8(text), status).toUTF8String(out);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Writes the bytes to name in dir; the file's path.
inline QString writePdf(const QTemporaryDir& dir, const QByteArray& pdf, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(pdf);
    return path;
}

// The text of one page (page > 0) or of the whole file, laid out as shown.
inline std::string pdfText(const QString& path, int page = 0) {
    QStringList args{"-layout"};
    if (page > 0) args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return runTool("pdftotext", args << path << "-");
}

inline int pdfPages(const QString& path) {
    std::istringstream info(runTool("pdfinfo", {path}));
    for (std::string line; std::getline(info, line);)
        if (line.rfind("Pages:", 0) == 0) return std::stoi(line.substr(6));
    return -1;
}

// Width and height in points of the first page.
inline std::pair<double, double> pdfPageSize(const QString& path) {
    std::istringstream info(runTool("pdfinfo", {path}));
    std::pair<double, double> size{0, 0};
    for (std::string line; std::getline(info, line);)
        if (line.rfind("Page size:", 0) == 0) std::sscanf(line.c_str(), "Page size: %lf x %lf", &size.first, &size.second);
    return size;
}

// The rows pdffonts lists under its two heading lines, one a font.
inline std::vector<std::string> pdfFontRows(const std::string& listing) {
    std::istringstream lines(listing);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    return rows;
}

// Whether a pdffonts row says the font is embedded (the column after the
// encoding).
inline bool fontEmbedded(const std::string& row) {
    std::istringstream fields(row);
    std::string word, embedded;
    fields >> word; // the font's name
    while (fields >> word && word != "Identity-H" && word != "Custom" && word != "WinAnsi") {}
    fields >> embedded;
    return embedded == "yes";
}
