// The fast paths of a vexa-batch run, seen from outside the process: the
// worker is a copy of vexa-batch's process (not the program vexa-worker,
// which a second thread in vexa-batch at the fork would silently bring
// back), and a PNG alone is drawn from the glyph cache while the run goes
// on; the copy and the program write the same bytes.
#include <gtest/gtest.h>

#include <map>

#include "support/TestSupport.h"

namespace {

#if !defined(_WIN32)

// The files of a folder and its subfolders, by their path below it; not the
// folder's lock file, which holds the number of the process that ran.
std::map<std::string, std::string> FilesBelow(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "vexa.lock")
      files[fs::relative(e.path(), dir).string()] = ReadBytes(e.path());
  return files;
}

// vexa-batch on a copy of task in dir/work, the environment given in front
// (its own glyph cache folder, and VEXA_TRACE_WORKER=1); what it printed,
// with the folder's name replaced by "WORK".
struct TracedRun {
  TempDir dir;
  int status = -1;
  std::string output;

  TracedRun(const std::string& task, const std::string& environment, const std::string& options) {
    const fs::path work = dir / "work";
    fs::create_directories(work);
    CopyExampleTask(task, work);
    const std::string command = "XDG_CACHE_HOME=\"" + (dir / "cache").string() + "\" VEXA_TRACE_WORKER=1 " +
                                environment + " \"" + BinProgram("vexa-batch").string() + "\" -C \"" +
                                work.string() + "\" " + options + " " + task + " > \"" +
                                (dir / "out.txt").string() + "\" 2>&1";
    status = RunShell(command);
    output = ReadBytes(dir / "out.txt");
    for (auto at = output.find(work.string()); at != std::string::npos; at = output.find(work.string()))
      output.replace(at, work.string().size(), "WORK");
  }
  bool Says(const std::string& line) const { return output.find(line + "\n") != std::string::npos; }
};

bool PictureModuleBuilt() { return fs::exists(fs::path(VEXA_BIN_DIR) / "vexa-glyphs.bin"); }

TEST(WorkerStart, VexaBatchForksItsWorkerAndDrawsAPngFromTheGlyphCacheDuringTheRun) {
  for (const char* options : {"--quiet --no-png", "--quiet", "", "--quiet --svg plot.svg"}) {
    SCOPED_TRACE(options);
    const TracedRun run("LUSS", "", options);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Says("vexa-batch: worker forked")) << run.output;
    const std::string picture = "vexa-batch: picture ";
    if (std::string(options).find("--no-png") != std::string::npos) {
      EXPECT_EQ(run.output.find(picture), std::string::npos) << run.output;
    } else if (!PictureModuleBuilt()) {
      continue;  // a build without Qt saves no picture
    } else if (std::string(options).find("--svg") != std::string::npos) {
      EXPECT_TRUE(run.Says(picture + "drawn by the picture module")) << run.output;
    } else {
      EXPECT_TRUE(run.Says(picture + "drawn from the glyph cache during the run")) << run.output;
    }
  }
}

// VEXA_WORKER=exec starts the program; both ways of every example give the
// same output, result files and pictures, byte for byte.
TEST(WorkerStart, AForkedAndAStartedWorkerWriteTheSameBytes) {
  for (const char* task : {"LUSS", "ZERNO_P", "REACTOR", "VANDERPOL"}) {
    SCOPED_TRACE(task);
    const TracedRun forked(task, "", "--png-each frames");
    const TracedRun started(task, "VEXA_WORKER=exec", "--png-each frames");
    ASSERT_EQ(forked.status, 0) << forked.output;
    ASSERT_EQ(started.status, 0) << started.output;
    const std::string line = "vexa-batch: worker started as " + BinProgram("vexa-worker").string() +
                             " (VEXA_WORKER=exec)";
    EXPECT_TRUE(started.Says(line)) << started.output;
    std::string output = started.output;
    output.replace(output.find(line), line.size(), "vexa-batch: worker forked");
    EXPECT_EQ(output, forked.output);
    const auto a = FilesBelow(forked.dir / "work"), b = FilesBelow(started.dir / "work");
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
      ASSERT_TRUE(b.count(name)) << name;
      EXPECT_TRUE(b.at(name) == bytes) << name;
    }
    if (PictureModuleBuilt()) {
      EXPECT_TRUE(a.count("plot.png"));
      EXPECT_TRUE(a.count("frames/step00000.png"));
    }
  }
}

#endif

}  // namespace
