// Errors of an equations file: each is refused before the run with the file,
// the line, the column and what was expected.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "equations/LussTask.h"
#include "model/equations/EquationsModel.h"
#include "platform/Error.h"
#include "batch/Batch.h"
#include "support/TestSupport.h"

namespace {

// The task of LUSS with one additional function, rate.
ModelTask Luss() {
  // The test works on its own copy of the shared task, so the changes below don't reach other
  // users of LussTask.
  ModelTask task = LussTask();
  // The count must match the one aux line of kBody. With NDop = 1, a body without aux is refused
  // as having 0 additional functions, and a second aux line as one too many.
  task.NDop = 1;
  task.obozd = {"rate"};
  return task;
}

// The cases below cut this text at fixed offsets, so changing the length of a line breaks them.
// The lines start at 0, 8 (du'), 26 (bc left), 41 (bc right) and 57 (aux): substr(8) drops the
// first equation, and substr(0, 41) + substr(57) drops only bc right.
const std::string kBody =
    "u' = du\n"
    "du' = -lam*exp(u)\n"
    "bc left(u) = 0\n"
    "bc right(u) = 0\n"
    "aux rate = lam*exp(u)\n";

// The message of Prepare on text, or "" when it is accepted.
std::string Refusal(const std::string& text, const ModelTask& task = Luss()) {
  // Construction stands outside the try, so only an error of Prepare becomes a returned message.
  // An exception thrown here would leave Refusal and fail the test.
  EquationsModel model("Model.eqn", text);
  try {
    model.Prepare(task);
  } catch (const VexaError& e) {
    // The text is copied into the returned string before the exception object is destroyed.
    return e.what();
  }
  return "";
}

// The text is an owned string because most cases assemble it at run time; the other two members
// point to literals, which outlive the table.
struct Case {
  const char* what;
  std::string text;
  const char* message;  // the start of the message
};

// c's text is accepted when c.message is empty, else refused with a message
// that starts with c.message.
void ExpectRefusal(const Case& c) {
  // The assertions below are shared by all cases, so a failure is traced to its case only through
  // this label.
  SCOPED_TRACE(c.what);
  const std::string message = Refusal(c.text);
  // Acceptance needs a comparison of the whole message: an empty prefix matches every message, so
  // the branch below would let a refusal pass as accepted.
  if (std::string(c.message).empty())
    EXPECT_EQ(message, "");
  else
    EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
}

}  // namespace

TEST(EquationsErrors, SayWhereAndWhatWasExpected) {
  const Case cases[] = {
      {"a sound file", kBody, ""},
      {"an operand missing at the end", "u' = du +\n" + kBody.substr(8),
       "Model.eqn, line 1, column 10: expected a number, a name or '(', found the end of the line"},
      {"an unknown name", "u' = du\ndu' = -lam*exp(uu)\n" + kBody.substr(26),
       "Model.eqn, line 2, column 16: unknown name 'uu'; expected one of: u, du, t, lam, pi"},
      {"an unbalanced parenthesis", "u' = (du\n" + kBody.substr(8),
       "Model.eqn, line 1, column 9: expected ')', found the end of the line"},
      {"two operands side by side", "u' = 2 du\n" + kBody.substr(8),
       "Model.eqn, line 1, column 8: expected an operator (+ - * / ^) or the end of the expression, "
       "found 'du'"},
      {"a character that is no token", "u' = du $ 2\n" + kBody.substr(8),
       "Model.eqn, line 1, column 9: unexpected character '$'"},
      {"a function that does not exist", "u' = erf(du)\n" + kBody.substr(8),
       "Model.eqn, line 1, column 6: unknown function 'erf'; expected one of: exp, log, sqrt"},
      {"a function with too many arguments", "u' = exp(du, u)\n" + kBody.substr(8),
       "Model.eqn, line 1, column 12: exp takes 1 argument; expected ')', found ','"},
      {"a chained power", "u' = du^2^3\n" + kBody.substr(8),
       "Model.eqn, line 1, column 10: a^b^c is ambiguous; expected (a^b)^c or a^(b^c)"},
      {"an error after a line continuation", "u' = du + \\\n   lam*\n" + kBody.substr(8),
       "Model.eqn, line 2, column 8: expected a number, a name or '('"},
      {"a comment is not an expression", "u' = du   # + (\n" + kBody.substr(8), ""},
      {"a missing right-hand side", "u' = du\n" + kBody.substr(26),
       "Model.eqn, line 4, column 1: no right-hand side for the unknown 'du'; expected a line du' = ..."},
      {"a second right-hand side", kBody + "u' = 1\n",
       "Model.eqn, line 6, column 1: a second right-hand side for 'u'"},
      {"a missing boundary condition", kBody.substr(0, 41) + kBody.substr(57),
       "Model.eqn, line 4, column 1: 1 boundary condition for NDIM = 2 unknowns; expected 2 lines bc"},
      {"a boundary condition too many", kBody + "bc left(du) = 1\n",
       "Model.eqn, line 6, column 1: more boundary conditions than the NDIM = 2 of Dimns.dat"},
      {"an unknown instead of its end value", "bc u = 0\n" + kBody.substr(41),
       "Model.eqn, line 1, column 4: the unknown 'u' is not available in a boundary condition; expected "
       "its end values left(u) or right(u)"},
      {"end values in a right-hand side", "u' = left(du)\n" + kBody.substr(8),
       "Model.eqn, line 1, column 6: end values left(...) are not available in a right-hand side"},
      {"more unknowns named than NDIM", "unknowns a, b, c\n" + kBody,
       "Model.eqn, line 1, column 1: 3 unknowns are named, but Dimns.dat has NDIM = 2; expected 2 names"},
      {"an additional function missing", kBody.substr(0, 57),
       "Model.eqn, line 4, column 1: 0 additional functions for NDop = 1 of Dimns.dat; expected 1 lines aux"},
      {"an additional function too many", kBody + "aux more = u\n",
       "Model.eqn, line 6, column 5: more additional functions than the NDop = 1 of Dimns.dat"},
      {"a constant beyond NPAR", "constant k = SPar[1]\n" + kBody,
       "Model.eqn, line 1, column 19: SPar[1] is beyond the model constants: Dimns.dat has NPAR = 1; "
       "expected an index 0..0"},
      {"a constant not bound to SPar", "constant k = 2\n" + kBody,
       "Model.eqn, line 1, column 14: expected SPar[index], found '2'"},
      {"a name given twice", "constant lam = SPar[0]\n" + kBody,
       "Model.eqn, line 1, column 10: the name 'lam' is given twice; expected a new name"},
      {"a reserved name", "unknowns u, t\n" + kBody,
       "Model.eqn, line 1, column 13: 't' is reserved"},
      {"a solution function outside the diagram", "u' = maxval(du)\n" + kBody.substr(8),
       "Model.eqn, line 1, column 6: the solution function maxval(...) is available in diagram functions "
       "only"},
      {"the abscissa in an additional function", kBody.substr(0, 57) + "aux rate = t*u\n",
       "Model.eqn, line 5, column 12: the abscissa t is not available in an additional function"},
      {"a statement that does not exist", kBody + "output u\n",
       "Model.eqn, line 6, column 1: expected a statement (u' = ..., bc, aux"},
  };
  // The expectations are non-fatal, so a failing case doesn't keep the later ones from running.
  for (const Case& c : cases) ExpectRefusal(c);
}

// Line ends and a byte order mark as the data files take them; a file
// without statements says so instead of naming a line.
TEST(EquationsErrors, LineEndsAndEmptyFiles) {
  // The text is taken by value, so the replacement leaves the caller's string as it is.
  auto withEnds = [](std::string text, const std::string& end) {
    // The search resumes behind the inserted end. With "\r\n" the replacement itself holds a '\n';
    // searching again from the same position would find it forever.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + end.size()))
      text.replace(at, 1, end);
    return text;
  };
  const std::string misspelt = "u' = du\ndu' = -lam*exp(uu)\n" + kBody.substr(26);
  const Case cases[] = {
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + kBody, ""},
      {"a byte order mark before a mistake", "\xEF\xBB\xBF" + misspelt, "Model.eqn, line 2, column 16: unknown name 'uu'"},
      {"CR line ends", withEnds(kBody, "\r"), ""},
      {"CR line ends before a mistake", withEnds(misspelt, "\r"), "Model.eqn, line 2, column 16: unknown name 'uu'"},
      {"CR LF line ends before a mistake", withEnds(misspelt, "\r\n"), "Model.eqn, line 2, column 16: unknown name 'uu'"},
      {"a continuation line with CR ends", withEnds("u' = du + \\\n   lam*\n" + kBody.substr(8), "\r"),
       "Model.eqn, line 2, column 8: expected a number, a name or '('"},
      {"an empty file", "", "Model.eqn: the file is empty; expected the equations"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "Model.eqn: the file is empty"},
      {"comments only", "# to do\n\n   # later\n", "Model.eqn: the file holds no statement, only blank lines and comments"},
  };
  for (const Case& c : cases) ExpectRefusal(c);
}

TEST(EquationsErrors, ComplainAboutCompDatNamesThatCannotBeUsed) {
  ModelTask task = Luss();
  task.oboz = {"u", "u'"};
  // The name u' fails because the text names no unknowns itself, so those of the task are needed.
  EXPECT_NE(Refusal(kBody, task).find("the short name 'u'' of Comp.dat cannot name an unknown"),
            std::string::npos);
  // With its own unknowns line the same text is accepted under the same task: the names given
  // there replace the unusable ones.
  EXPECT_EQ(Refusal("unknowns u, du\n" + kBody, task), "");
}

// vexa-batch refuses the file before the run: exit 1, the message on stderr,
// no result beyond the headers.
TEST(EquationsErrors, EndVexaBatchWithExitOne) {
  TempDir dir;
  // The test deletes and overwrites files, so it works on a copy in the temporary folder.
  CopyExampleTask("LUSS", dir.path());
  // Both library names are removed, leaving Model.eqn to supply the model. Removing a file that
  // doesn't exist is no error for fs::remove, so neither name has to be present.
  fs::remove(dir / "LUSS" / "Special.so");
  fs::remove(dir / "LUSS" / "Special.dll");
  // The extra parenthesis is character 18 of the second line, after a complete expression, which
  // is why an operator is expected there. The boundary conditions are missing too, but the syntax
  // error is reported first.
  WriteBytes(dir / "LUSS" / "Model.eqn", "u' = du\ndu' = -lam*exp(u))\n");
  std::ostringstream out, err;
  const int code = RunBatch({"-C", dir.path().string(), "--no-png", "--quiet", "LUSS"}, out, err, nullptr);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("Model.eqn, line 2, column 18: expected an operator"), std::string::npos)
      << err.str();
  // Headers may already be in the output, so the check looks for the absent start prompt instead
  // of an empty stream.
  EXPECT_EQ(out.str().find("Start the program?"), std::string::npos) << out.str();
}

// The template that "New task..." offers fits the template's data files
// (u, du, one additional function, one constant, lam).
TEST(EquationsErrors, TheNewTaskTemplateIsSound) {
  // The path is fixed at compile time, so the source tree must still be there when the test runs.
  const std::string text = ReadBytes(fs::path(VEXA_SOURCE_DIR) / "shell" / "templates" / "Model.eqn");
  // An empty text would also fail the next check, but as a complaint about the equations; stopping
  // here points to the reading of the template.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(Refusal(text), "");
}
