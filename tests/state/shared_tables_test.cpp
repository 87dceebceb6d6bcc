// The Python package keeps its own copies of two tables of the state, the
// result files a run writes and the stop codes with their messages and normal
// ends: they must say what ResultFileTable and StopCodeTable say.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "state/ResultFiles.h"
#include "support/TestSupport.h"

namespace {

// The text of the Python assignment `name = ...` up to the closing bracket.
std::string PythonValue(const std::string& source, const std::string& name, char close) {
  const std::size_t at = source.find("\n" + name + " = ");
  if (at == std::string::npos) return {};
  return source.substr(at, source.find(close, at) - at + 1);
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
    found.insert((*m)[1].str());
  return found;
}

TEST(SharedTables, ThePythonPackageListsTheResultFilesAndStopCodesOfTheState) {
  const std::string source = ReadBytes(fs::path(VEXA_SOURCE_DIR) / "python/vexa/_read.py");
  ASSERT_FALSE(source.empty());

  // The files a run opens (Param.rsl is the input reader's own).
  std::set<std::string> written;
  for (const ResultFile& f : ResultFileTable)
    if (f.writer) written.insert(f.name);
  EXPECT_EQ(Matches(PythonValue(source, "RESULT_FILES", ']'), std::regex("\"([^\"]+\\.rsl)\"")),
            written);

  // Every code with a message has it there (without the leading blank).
  const std::string messages = PythonValue(source, "STOP_MESSAGES", '}');
  std::set<std::string> normal;
  for (const StopCodeEntry& e : StopCodeTable) {
    if (e.normalEnd) normal.insert(std::to_string(e.code));
    if (*e.message == '\0') continue;
    SCOPED_TRACE(e.message);
    const std::string line = "    " + std::to_string(e.code) + ": \"" + std::string(e.message + 1) + "\",";
    EXPECT_NE(messages.find(line), std::string::npos);
  }
  EXPECT_EQ(Matches(PythonValue(source, "SUCCESS_CODES", ')'), std::regex("(\\d+)")), normal);
}

}  // namespace
