// The text-file layer: the reading rules of task files, the 23-character
// real format, the code-page conversion, locale conversion of axis bounds,
// and the text-copy rule of the task workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>

#include "platform/Cp1251.h"
#include "platform/Error.h"
#include "platform/Locale.h"
#include "platform/TextFile.h"
#include "report/Func.h"
#include "shell/Workspace.h"
#include "support/TestSupport.h"

namespace {

TextReader ReaderOf(const TempDir& dir, const std::string& bytes) {
  WriteBytes(dir / "X.dat", bytes);
  return TextReader(dir / "X.dat", "X.dat");
}

TEST(TextReader, ReadingRules) {
  TempDir dir;
  // Each value is followed by skipping the rest of its line.
  TextReader r = ReaderOf(dir,
                          "head\r\n"
                          "\r\n   \t\r\n"            // blank lines before a number are skipped
                          "  42 comment\r\n"          // a comment after a blank
                          "-2.5e-3\tcomment\r\n"      // real with exponent, tab
                          "caption longer than twelve\r\n"  // text cut at 12
                          "\r\n"                      // blank line before a text: empty text
                          "abc\n"                     // LF-only line end
                          "7\rnext\r"                 // lone CR ends a line too
                          "+5\r\n");
  r.SkipLines(1);
  EXPECT_EQ(r.ReadInteger(), 42);
  EXPECT_EQ(r.LastLine(), 4);
  EXPECT_DOUBLE_EQ(r.ReadReal(), -2.5e-3);
  EXPECT_EQ(r.ReadText(12), "caption long");
  EXPECT_EQ(r.ReadText(12), "");
  EXPECT_EQ(r.ReadText(5), "abc");
  EXPECT_EQ(r.ReadInteger(), 7);
  EXPECT_EQ(r.ReadText(5), "next");
  EXPECT_EQ(r.ReadInteger(), 5);
  // End of file: zeros and empty texts, no error.
  EXPECT_EQ(r.ReadInteger(), 0);
  EXPECT_EQ(r.ReadReal(), 0.0);
  EXPECT_EQ(r.ReadText(5), "");
}

// The result files' own lines of reals are read in one step; every line end,
// text after the number, a plus sign, the last line without its end, and a
// damaged digit read as any other number does.
TEST(TextReader, ReadsTheResultFilesRealLinesAsAnyOther) {
  TempDir dir;
  TextReader r = ReaderOf(dir,
                          " 1.25000000000000E+0001\r\n"
                          "-2.50000000000000E-0002\n"
                          " 3.00000000000000E+0000  comment\r\n"
                          " 4.00000000000000E+0000\r"
                          " +5.0000000000000E+0000\r\n"
                          "\r\n"
                          " 6.00000000000000E+0300\r\n"
                          " 7.0000000000000xE+0000\r\n"
                          " 8.00000000000000E+0000");
  const struct {
    double value;
    int line;
  } expected[] = {{12.5, 1}, {-0.025, 2}, {3, 3}, {4, 4}, {5, 5}, {6e300, 7}};
  for (const auto& e : expected) {
    EXPECT_EQ(r.ReadReal(), e.value);
    EXPECT_EQ(r.LastLine(), e.line);
  }
  try {
    r.ReadReal();
    FAIL() << "accepted";
  } catch (const VexaError& e) {
    EXPECT_EQ(e.line, 8);
    EXPECT_EQ(e.text, "7.0000000000000xE+0000");
  }
  EXPECT_EQ(r.ReadReal(), 8.0);
  EXPECT_EQ(r.LastLine(), 9);
}

TEST(TextReader, Code26EndsTheFileAndTextsAreDecoded) {
  TempDir dir;
  TextReader r = ReaderOf(dir, "\xCB\xFF\xEC\xE1\xE4\xE0 x\r\n3\r\n\x1A" "9\r\n");
  EXPECT_EQ(r.ReadText(5), "Лямбд");
  EXPECT_EQ(r.ReadInteger(), 3);
  EXPECT_EQ(r.ReadInteger(), 0);
}

TEST(TextReader, InvalidTokensNameFileLineAndToken) {
  struct Case {
    const char* text;
    bool real;
    const char* token;
  };
  const Case cases[] = {
      {"1.5", false, "1.5"},          // a real where an integer stands
      {"12abc", false, "12abc"},      // a comment attached without a blank
      {"1,5", true, "1,5"},           // never the locale's comma
      {"1.5x", true, "1.5x"},         // letters
      {"nan", true, "nan"},           // no special values
      {"inf", true, "inf"},
      {"0x10", false, "0x10"},
      {"99999999999", false, "99999999999"},  // beyond 32 bits
      {"--1", true, "--1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    TextReader r = ReaderOf(dir, std::string("h1\r\nh2\r\n\r\n") + c.text + " comment\r\n");
    r.SkipLines(2);
    try {
      if (c.real)
        r.ReadReal();
      else
        r.ReadInteger();
      FAIL() << "accepted";
    } catch (const VexaError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Invalid numeric input", 0), 0u) << message;
      EXPECT_NE(message.find("X.dat"), std::string::npos) << message;
      EXPECT_NE(message.find("line 4"), std::string::npos) << message;
      EXPECT_EQ(e.line, 4);
      EXPECT_EQ(e.text, c.token);
    }
  }
}

TEST(TextReader, MissingFile) {
  TempDir dir;
  try {
    TextReader r(dir / "Nope.dat", "Nope.dat");
    FAIL();
  } catch (const VexaError& e) {
    EXPECT_STREQ(e.what(), "File not found: Nope.dat");
    EXPECT_EQ(e.file, "Nope.dat");
  }
}

TEST(FormatReal, TwentyThreeCharacters) {
  const std::pair<double, const char*> cases[] = {
      {1.0, " 1.00000000000000E+0000"},
      {-0.025, "-2.50000000000000E-0002"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.0, " 0.00000000000000E+0000"},
      {0.1, " 1.00000000000000E-0001"},
      {123456.789, " 1.23456789000000E+0005"},
      {1e-300, " 1.00000000000000E-0300"},
      {-1.7976931348623157e308, "-1.79769313486232E+0308"},
      {2.0 / 3.0, " 6.66666666666667E-0001"},
  };
  for (const auto& [x, text] : cases) {
    EXPECT_EQ(FormatReal(x), text);
    EXPECT_EQ(FormatReal(x).size(), 23u);
  }
}

TEST(Cp1251, EveryByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = Cp1251ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1251(utf8), all);
  EXPECT_EQ(Utf8Length(utf8), 256u);
  // Known letters: А = 0xC0, я = 0xFF, Ё = 0xA8, № = 0xB9, € = 0x88.
  EXPECT_EQ(Utf8ToCp1251("Аяё№€"), "\xC0\xFF\xB8\xB9\x88");
  EXPECT_EQ(Utf8ToCp1251("中"), "?");
  EXPECT_EQ(Utf8ToCp1251("ab\xFF" "cd \xD0"), "ab?cd ?");  // invalid and cut-off sequences
  EXPECT_EQ(Utf8Prefix("Решение", 3), "Реш");
}

// A rewritten file holds exactly the new contents after each Flush and after
// Close, whether they are longer or shorter than the old, and it is the same
// open file all along (a rename of its path does not lose the writes).
// ReadBack hands over what is written and reads it from the file.
TEST(TextWriter, RewriteCutsTheOpenFileToTheNewContents) {
  TempDir dir;
  TextWriter w;
  w.Open(dir / "G.rsl", "G.rsl");
  w.WriteLine("header");
  w.WriteLine(std::string(100000, 'x'));  // more than the writer buffers at once
  w.Flush();
  EXPECT_EQ(ReadBytes(dir / "G.rsl").size(), 8u + 100002u);

  EXPECT_EQ(w.ReadBack(), ReadBytes(dir / "G.rsl"));

  w.Rewrite();
  w.WriteLine("Ж1");
  EXPECT_EQ(w.ReadBack(), "\xC6" "1\r\n");
  EXPECT_EQ(ReadBytes(dir / "G.rsl"), "\xC6" "1\r\n");

  w.Rewrite();
  w.WriteLine("longer line");
  w.Flush();
  EXPECT_EQ(ReadBytes(dir / "G.rsl"), "longer line\r\n");

#ifndef _WIN32
  fs::rename(dir / "G.rsl", dir / "H.rsl");
  w.Rewrite();
  w.WriteLine("x");
  w.Close();  // Close cuts too
  EXPECT_EQ(ReadBytes(dir / "H.rsl"), "x\r\n");
  EXPECT_FALSE(fs::exists(dir / "G.rsl"));
#endif
}

// The lines of numbers go in as they stand: mixed with converted lines, and
// across the writer's buffer, the file holds the same bytes as with WriteLine
// alone; a closed writer refuses both alike.
TEST(TextWriter, AsciiLinesAreTheBytesOfWriteLine) {
  TempDir dir;
  TextWriter plain, ascii;
  plain.Open(dir / "A.rsl", "A.rsl");
  ascii.Open(dir / "B.rsl", "B.rsl");
  for (int i = 0; i < 5000; ++i) {
    const std::string number = RowLabel(i) + "  " + FormatReal(i * 0.37 - 900);
    plain.WriteLine("Решение " + std::to_string(i));
    ascii.WriteLine("Решение " + std::to_string(i));
    plain.WriteLine(number);
    ascii.WriteAsciiLine(number);
  }
  plain.Close();
  ascii.Close();
  EXPECT_EQ(ReadBytes(dir / "A.rsl"), ReadBytes(dir / "B.rsl"));
  EXPECT_GT(ReadBytes(dir / "B.rsl").size(), 1u << 17);  // drained more than once
  EXPECT_THROW(ascii.WriteAsciiLine("1"), VexaError);
  EXPECT_THROW(ascii.WriteLine("1"), VexaError);
}

TEST(LocaleConverter, TakesThePointAndTheSeparatorOfTheLocale) {
  const FixedLocale comma(','), point('.');
  EXPECT_DOUBLE_EQ(comma.TextToReal(" 2,5  "), 2.5);
  EXPECT_DOUBLE_EQ(comma.TextToReal("2.5"), 2.5);
  EXPECT_DOUBLE_EQ(comma.TextToReal("-1,5E+2"), -150.0);
  EXPECT_DOUBLE_EQ(point.TextToReal("-1.5E+2     "), -150.0);
  for (const char* bad : {"2,5.0", "1,000,5", "abc", "", "   "}) {
    SCOPED_TRACE(bad);
    try {
      comma.TextToReal(bad);
      ADD_FAILURE();
    } catch (const VexaError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid floating point value");
    }
  }
}

TEST(TextCopyRule, DropsLeadingBlanksAndEmptyLinesAndIsIdempotent) {
  const std::string source = "  first  \r\n\r\n\t \r\nsecond\n   \x01third\rfourth\x1Alost\r\n";
  const std::string copy = CopyText(source);
  EXPECT_EQ(copy, "first  \r\nsecond\r\nthird\r\nfourth\r\n\r\n");
  EXPECT_EQ(CopyText(copy), copy);
  EXPECT_EQ(CopyText(""), "\r\n");
}

TEST(TextCopyRule, MissingSourceLeavesDestinationAlone) {
  TempDir dir;
  WriteBytes(dir / "dest.dat", "keep");
  EXPECT_THROW(CopyTextFile(dir / "missing.dat", dir / "dest.dat"), VexaError);
  EXPECT_EQ(ReadBytes(dir / "dest.dat"), "keep");
}

}  // namespace

namespace {

// The user's locale never changes the numbers written to files.
TEST(FormatReal, IgnoresTheCLibrarysLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  bool comma = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "fr_FR.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      comma = true;
      break;
    }
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
  const std::string real = FormatReal(-0.025);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(real, "-2.50000000000000E-0002");
}

// A token ends at the first character <= 32 or after 64 characters,
// wherever that falls among the characters the reader scans together, and
// bytes of 128 and above belong to it.
TEST(TextReader, TokensEndAtTheFirstBlankOrAfterSixtyFourCharacters) {
  const std::string digits = "3141592653589793238462643383279502884197169399375105820974944592307816";
  for (std::size_t n = 1; n <= 70; ++n)
    for (const char* after : {" \xE0\xFF\n", "\t\xA1\n", "\r", "\n", "\x01\r\n", " x\n"}) {
      SCOPED_TRACE(std::to_string(n) + " digits");
      TextReader r = TextReader::FromBytes(digits.substr(0, n) + after + "7\n", "X.dat");
      const std::string token = digits.substr(0, std::min<std::size_t>(n, 64));
      double expected = 0;
      std::from_chars(token.data(), token.data() + token.size(), expected);
      EXPECT_EQ(r.ReadReal(), expected);
      EXPECT_EQ(r.ReadInteger(), 7);
      EXPECT_EQ(r.LastLine(), 2);
    }
  for (std::size_t place = 0; place < 20; ++place) {
    std::string token = digits.substr(0, 20);
    token[place] = '\xE0';
    TextReader r = TextReader::FromBytes(token + " 1\r\n", "X.dat");
    try {
      r.ReadReal();
      FAIL() << "accepted " << place;
    } catch (const VexaError& e) {
      EXPECT_EQ(e.text, Cp1251ToUtf8(token));
    }
  }
}

TEST(TextReader, SignsAfterAPlusAreInvalid) {
  int32_t i = 0;
  double x = 0;
  EXPECT_FALSE(ParseInteger("+-5", i));
  EXPECT_FALSE(ParseInteger("++5", i));
  EXPECT_FALSE(ParseReal("+-5", x));
  EXPECT_FALSE(ParseReal("+", x));
  EXPECT_TRUE(ParseInteger("+5", i));
  EXPECT_EQ(i, 5);
  EXPECT_TRUE(ParseReal("+2.5E-1", x));
  EXPECT_EQ(x, 0.25);
  EXPECT_TRUE(ParseReal("-2", x));
  EXPECT_EQ(x, -2.0);
}

}  // namespace
