#include "core/documents/export_text.h"

#include "core/documents/export_text_kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fenk::core {
namespace {

constexpr std::uint64_t kRejected = std::numeric_limits<std::uint64_t>::max();

TEST(CsvCell, GeneralCells)
{
    struct Case {
        const char* name;
        std::string text;
        std::string cell;
    };
    const Case kCases[] = {
        {"empty text", "", ""},
        {"plain title", "Dancing Queen", "Dancing Queen"},
        {"formula without a comma", "=1+2", "'=1+2"},
        {"formula after two spaces", "  -5", "'  -5"},
        {"plus", "+1", "'+1"},
        {"at sign", "@SUM(A1)", "'@SUM(A1)"},
        {"spaces only", "   ", "   "},
        {"formula start later in the text", "a=1", "a=1"},
        {"comma", "a,b", "\"a,b\""},
        {"inner quotes doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"formula with a comma: apostrophe inside the quotes", "=A1,B1", "\"'=A1,B1\""},
        {"formula after spaces with a quote", " =\"x\"", "\"' =\"\"x\"\"\""},
        {"line feed becomes a space, no quoting", "a\nb", "a b"},
        {"carriage return becomes a space", "a\rb", "a b"},
        {"tab becomes a space and then neutralises", "\t=1", "' =1"},
        {"line separator becomes a space", "a\xE2\x80\xA8" "b", "a b"},
        {"invalid UTF-8 becomes a space", "a\xFF" "b", "a b"},
        {"UTF-8 letters kept", "Bj\xC3\xB6rk", "Bj\xC3\xB6rk"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(csvCell(c.text), c.cell) << c.name;
    }
    EXPECT_EQ(csvCell("a,b").size(), 5u);
}

TEST(CsvCell, AdCells)
{
    struct Case {
        const char* name;
        std::string text;
        std::string cell;
    };
    const Case kCases[] = {
        {"empty text", "", "\"\""},
        {"plain title", "Happy Hour", "\"Happy Hour\""},
        {"hyperlink formula", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"formula after a space", " =1+2", "\"' =1+2\""},
        {"formula after several spaces", "   @cmd", "\"'   @cmd\""},
        {"leading tab kept after the apostrophe", "\tx", "\"'\tx\""},
        {"leading carriage return", "\rx", "\"'\rx\""},
        {"minus", "-3", "\"'-3\""},
        {"spaces then a tab and formula are left", " \t=1", "\" \t=1\""},
        {"not sanitised", "a\nb\x01" "c", "\"a\nb\x01" "c\""},
        {"comma", "2 for 1, tonight", "\"2 for 1, tonight\""},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(adCsvCell(c.text), c.cell) << c.name;
    }
}

TEST(CsvCell, Neutralising)
{
    EXPECT_EQ(neutralizedSpreadsheetFormula("=1"), "'=1");
    EXPECT_EQ(neutralizedSpreadsheetFormula("  +1"), "'  +1");
    EXPECT_EQ(neutralizedSpreadsheetFormula("1=1"), "1=1");
    EXPECT_EQ(neutralizedSpreadsheetFormula(""), "");
    EXPECT_EQ(sanitizedExportText("a\tb\xC2\x85" "c"), "a b c");
    EXPECT_EQ(fenk_core_formula_prefix(nullptr, 1), 2u);
    EXPECT_EQ(fenk_core_formula_prefix(nullptr, 0), 0u);
}

TEST(CsvCell, KernelBuffers)
{
    const std::string text = "=say \"hi\"";
    const auto* in = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::uint64_t size = fenk_core_ad_csv(in, text.size(), nullptr, 0);
    ASSERT_EQ(size, text.size() + 2 + 2 + 1);
    std::vector<std::uint8_t> out(size, 'z');
    EXPECT_EQ(fenk_core_ad_csv(in, text.size(), out.data(), size - 1), kRejected)
        << "one byte too small";
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string(size, 'z')) << "nothing written";
    EXPECT_EQ(fenk_core_ad_csv(in, text.size(), nullptr, 4), kRejected);
    EXPECT_EQ(fenk_core_ad_csv(nullptr, 3, nullptr, 0), kRejected);
    std::string overlapping = "abcdefghijklmnop";
    auto* bytes = reinterpret_cast<std::uint8_t*>(overlapping.data());
    EXPECT_EQ(fenk_core_ad_csv(bytes, 4, bytes + 2, 10), kRejected) << "output overlaps input";
    EXPECT_EQ(fenk_core_ad_csv(in, text.size(), out.data(), size), size);

    const std::string comma = "a,b";
    const auto* c = reinterpret_cast<const std::uint8_t*>(comma.data());
    EXPECT_EQ(fenk_core_csv_size(c, comma.size()), 5u);
    EXPECT_EQ(fenk_core_csv_size(nullptr, 2), kRejected);
    std::uint8_t cell[5] = {};
    EXPECT_EQ(fenk_core_csv_write(c, comma.size(), cell, 4), kRejected);
    EXPECT_EQ(fenk_core_csv_write(c, comma.size(), nullptr, 5), kRejected);
    EXPECT_EQ(fenk_core_csv_write(c, comma.size(), cell, 5), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cell), 5), "\"a,b\"");
    EXPECT_EQ(fenk_core_csv_write(nullptr, 0, nullptr, 0), 0u) << "empty cell, no buffer";
}

std::string hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

bool havePython()
{
    return std::system("python3 -c 'import csv' >/dev/null 2>&1") == 0;
}

// Written cells must read back through a strict CSV reader to exactly the
// texts the cells stand for: quotes, commas, line breaks and apostrophes.
TEST(CsvCell, StrictReaderReadsTheCellsBack)
{
    if (!havePython()) {
        GTEST_SKIP() << "python3 with its csv module is not installed: CSV read-back not checked";
    }
    // Each row: the text, what its general cell and its ad cell must read
    // back as.
    struct Row {
        std::string text;
        std::string general;
        std::string ad;
    };
    const std::vector<Row> rows = {
        {"", "", ""},
        {"plain", "plain", "plain"},
        {"a,b", "a,b", "a,b"},
        {"say \"hi\"", "say \"hi\"", "say \"hi\""},
        {"=A1,B1", "'=A1,B1", "'=A1,B1"},
        {"  -5", "'  -5", "'  -5"},
        {"=1+2", "'=1+2", "'=1+2"},
        {"line\nbreak", "line break", "line\nbreak"},
        {"\"\"", "\"\"", "\"\""},
        {",", ",", ","},
        {"x\r\ny", "x  y", "x\r\ny"},
        {"@SUM(1)", "'@SUM(1)", "'@SUM(1)"},
        {"\tTabbed", " Tabbed", "'\tTabbed"},
        {"\t=1", "' =1", "'\t=1"},
        {"caf\xC3\xA9, \"ol\xC3\xA9\"", "caf\xC3\xA9, \"ol\xC3\xA9\"", "caf\xC3\xA9, \"ol\xC3\xA9\""},
        {" =HYPERLINK(\"http://x\")", "' =HYPERLINK(\"http://x\")", "' =HYPERLINK(\"http://x\")"},
    };
    // A constant last column proves that no cell swallowed a separator.
    std::string csv;
    std::vector<std::vector<std::string>> want;
    std::vector<std::string> titles;
    for (const Row& r : rows) {
        csv += csvCell(r.text) + "," + adCsvCell(r.text) + ",end\r\n";
        want.push_back({r.general, r.ad, "end"});
        titles.push_back(r.text);
    }

    char directory[] = "/tmp/fenk-csv-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::filesystem::path dir(directory);
    const auto csvPath = dir / "cells.csv";
    const auto scriptPath = dir / "read.py";
    std::ofstream(csvPath, std::ios::binary) << csv;
    std::ofstream(scriptPath) << "import csv, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
                                 "    for row in csv.reader(f, strict=True):\n"
                                 "        print(','.join(c.encode('latin-1').hex() for c in row))\n";
    const std::string command = "python3 " + scriptPath.string() + " " + csvPath.string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int status = pclose(pipe);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0) << output;

    std::istringstream lines(output);
    std::string line;
    std::size_t row = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(row, want.size()) << "extra row: " << line;
        std::string expected;
        for (std::size_t i = 0; i < want[row].size(); ++i) {
            if (i != 0) {
                expected += ',';
            }
            expected += hex(want[row][i]);
        }
        EXPECT_EQ(line, expected) << "row " << row << " from " << hex(titles[row]);
        ++row;
    }
    EXPECT_EQ(row, want.size());
}

} // namespace
} // namespace fenk::core
