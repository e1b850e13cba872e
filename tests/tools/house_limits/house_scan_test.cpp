/*
 * Checks the scanner that measures class and function sizes in C++ source text. The first two
 * tests hand source held in string literals straight to classSizes and functionSizes, so their
 * expected numbers can be counted from the literal. The last one writes a small source tree to the
 * temporary folder and has excesses walk it with low limits, which brings both measures together.
 */
#include "tools/house_limits/house_scan.h"

#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace tools::house {
namespace {

// Each copy ends in its own newline, so count is exactly the number of source lines added to a
// function or class body.
std::string lines(int count, const std::string& line) {
    std::string out;
    for (int i = 0; i < count; ++i) out += line + "\n";
    return out;
}

TEST(HouseScan, EachDeclarationOfAClassCountsOnceWhateverItsShape) {
    const std::string header = R"(
#pragma once
#include <QWidget>
namespace app {
// class Commented : public QWidget { int a; int b; };
class Page : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int value READ value)
    friend class PageTest;

public:
    enum Tab { a = 0, b = 1 };        // 1
    explicit Page(QWidget* parent);   // 2
    ~Page() override;                 // 3
    int value() const { return v_; }  // 4
    void set(int v) {                 // 5
        if (v > 0) { v_ = v; }
    }
    const char* text() const { return "a; b { c"; } // 6

signals:
    void changed(int to);             // 7

private slots:
    void apply();                     // 8

private:
    struct Row {                      // 9
        int x;
        int y;
    };
    int v_ = 0;                       // 10
    std::vector<Row> rows_{};         // 11
    QLabel *first_ = nullptr, *second_ = nullptr; // 12
    using Call = std::function<void(int, int)>;   // 13
};
struct Plain { int a; int b; };
} // namespace app
)";
    // Sizes come in the order the classes open, so Row follows Page although it closes first. Row
    // is one member of Page, and its x and y count only for Row. Q_OBJECT, Q_PROPERTY, the friend
    // line and the access labels add nothing, and the class inside the comment gives no entry.
    const std::vector<ClassSize> sizes = classSizes(header);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].name, "Page");
    EXPECT_EQ(sizes[0].members, 13);
    EXPECT_TRUE(sizes[0].qtObject);
    EXPECT_EQ(sizes[1].name, "Row");
    EXPECT_EQ(sizes[1].members, 2);
    EXPECT_FALSE(sizes[1].qtObject);
    EXPECT_EQ(sizes[2].name, "Plain");
    EXPECT_EQ(sizes[2].members, 2);
}

TEST(HouseScan, AFunctionRunsFromItsHeadToItsClosingBraceLambdasAndLiteralsIncluded) {
    const std::string source = "#include \"x.h\"\n"
                               "namespace app {\n"
                               "namespace {\n"
                               "const auto table = std::vector<int>{1, 2, 3};\n"
                               "int helper(int a) {\n" +
                               lines(3, "    a += 1;") +
                               "    return a;\n"
                               "}\n"
                               "} // namespace\n"
                               "\n"
                               "Page::Page(QWidget* parent)\n"
                               "    : QWidget(parent), rows_{} {\n"
                               "    connect(this, &Page::changed, this, [this](int v) {\n" +
                               lines(5, "        apply();") +
                               "    });\n"
                               "    const char* brace = \"}\";\n"
                               "    // } in a comment\n"
                               "}\n"
                               "\n"
                               "std::vector<int> Page::values(const std::map<int, int>& m) const noexcept {\n"
                               "    return {};\n"
                               "}\n"
                               "} // namespace app\n";
    // The braces of table, the namespaces and the lambda give no entries of their own.
    const std::vector<FunctionSize> sizes = functionSizes(source);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_EQ(sizes[0].name, "helper");
    // The head, three additions, the return and the closing brace: 1 + 3 + 1 + 1 = 6.
    EXPECT_EQ(sizes[0].lines, 6);
    EXPECT_EQ(sizes[0].firstLine, 5);
    EXPECT_EQ(sizes[1].name, "Page::Page");
    // Two lines of head and initialisers, the connect line, five calls, the lambda's end, the
    // literal, the comment and the last brace: 2 + 1 + 5 + 1 + 1 + 1 + 1 = 12. A brace taken from
    // the literal or the comment would end the count early.
    EXPECT_EQ(sizes[1].lines, 12);
    EXPECT_EQ(sizes[2].name, "Page::values");
    EXPECT_EQ(sizes[2].lines, 3);
}

TEST(HouseScan, OnlyScreenClassesAndLongFunctionsAreOverTheLimits) {
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time apart; the last folder is named app because the
    // expected keys begin with it.
    const fs::path root = fs::temp_directory_path() / ("house-scan-" + std::to_string(::getpid())) / "app";
    fs::create_directories(root / "books" / "ui");
    const std::string fat = "class Fat : public QWidget {\n    Q_OBJECT\n" + lines(4, "    int a;") + "};\n";
    const std::string core = "struct Wide {\n" + lines(5, "    int a;") + "};\n";
    // Wide has five members, over the limit of three, but no Q_OBJECT, so it must not be reported.
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // scan.
    std::ofstream(root / "books" / "ui" / "fat.h") << fat << core;
    // The same class outside ui/ is no screen.
    std::ofstream(root / "books" / "fat.h") << fat;
    std::ofstream(root / "books" / "long.cpp") << "void longOne() {\n" << lines(4, "    step();") << "}\n"
                                               << "void shortOne() {\n}\n";
    // At most three members and five lines: Fat has four, longOne takes 1 + 4 + 1 = 6, and
    // shortOne takes two.
    const std::vector<Excess> found = excesses(root, 3, 5);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].key(), "class app/books/ui/fat.h Fat");
    EXPECT_EQ(found[0].size, 4);
    EXPECT_EQ(found[1].key(), "function app/books/long.cpp longOne");
    EXPECT_EQ(found[1].size, 6);
    std::error_code ignored;
    fs::remove_all(root.parent_path(), ignored);
}

} // namespace
} // namespace tools::house
