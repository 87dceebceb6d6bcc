// Loading a task's plug-in: the library of the task folder by explicit path,
// the eight entry points in order with their messages, the interface
// version, and task names that would leave the working folder.
#include <gtest/gtest.h>

#include <memory>

#include "model/Model.h"
#include "platform/Library.h"
#include "platform/ScriptedDialogs.h"
#include "plugin/PluginLoader.h"
#include "support/TestSupport.h"

namespace {

const std::string kPlugin = std::string("Special") + LibrarySuffix();

// A working folder with task TASK holding the given test plug-in.
struct Workspace {
  TempDir dir;
  ProblemState s;
  explicit Workspace(const std::string& plugin) {
    fs::create_directories(dir / "TASK");
    if (!plugin.empty()) fs::copy_file(TestPluginDir(plugin) / kPlugin, dir / "TASK" / kPlugin);
    s.WorkDir = dir.path();
    s.TaskName = "TASK";
  }
};

// Counts loads and unloads, so that a refused plug-in is seen to be unloaded.
class CountingLoader : public NativeLibraryLoader {
 public:
  void* Load(const std::filesystem::path& path, std::string& reason) override {
    void* h = NativeLibraryLoader::Load(path, reason);
    if (h) ++loaded;
    return h;
  }
  void Unload(void* handle) override {
    ++unloaded;
    NativeLibraryLoader::Unload(handle);
  }
  int loaded = 0, unloaded = 0;
};

TEST(PluginLoader, RefusesAndUnloads) {
  struct Case {
    const char* plugin;
    const char* message;  // first line of the message, or nullptr when accepted
  } cases[] = {
      {"loader_ok", nullptr},
      {"loader_noabi", nullptr},
      {"loader_nobolist", "Не найдена BoList"},
      {"loader_noinpnst", "Не найдена InpNst"},
      {"loader_abi2", "The plug-in Special"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plugin);
    Workspace w(c.plugin);
    ScriptedDialogs dialogs;
    CountingLoader loader;
    const bool ok = LoadPlugin(w.s, loader, dialogs);
    EXPECT_EQ(ok, c.message == nullptr);
    if (ok) {
      EXPECT_TRUE(dialogs.Transcript().empty());
      ASSERT_NE(w.s.LoadedModel, nullptr);
      EXPECT_STREQ(w.s.LoadedModel->Kind(), "plug-in");
      EXPECT_EQ(w.s.LoadedModel->Name(), kPlugin);
      EXPECT_NE(w.s.LoadedModel->DirectJacob(), nullptr);
      EXPECT_EQ(loader.unloaded, 0);
      UnloadPlugin(w.s, loader);
    } else {
      ASSERT_EQ(dialogs.Transcript().size(), 1u);
      EXPECT_EQ(dialogs.Transcript()[0].rfind(std::string("message: ") + c.message, 0), 0u)
          << dialogs.Transcript()[0];
    }
    EXPECT_EQ(w.s.LoadedModel, nullptr);
    EXPECT_EQ(loader.loaded, loader.unloaded);
  }
}

// The model owns its library: a holder of the model that outlives the state's
// hold on it (an extended model built on it, a scratch state) keeps the
// library loaded, and the last one unloads it once; a second load first lets
// the earlier model go.
TEST(PluginLoader, TheLibraryIsUnloadedWithTheLastHolderOfItsModel) {
  Workspace w("loader_ok");
  ScriptedDialogs dialogs;
  CountingLoader loader;
  ASSERT_TRUE(LoadPlugin(w.s, loader, dialogs));
  std::shared_ptr<Model> held = w.s.LoadedModel;
  UnloadPlugin(w.s, loader);
  EXPECT_EQ(w.s.LoadedModel, nullptr);
  EXPECT_EQ(loader.unloaded, 0);
  TD X{0, 2.5, 0, 0}, SPar;
  EXPECT_EQ(held->BoList(1, X, SPar), 2.5);  // g_1 = y_1(left) of the library's BoList
  held.reset();
  EXPECT_EQ(loader.unloaded, 1);

  ASSERT_TRUE(LoadPlugin(w.s, loader, dialogs));
  ASSERT_TRUE(LoadPlugin(w.s, loader, dialogs));
  EXPECT_EQ(loader.loaded, 3);
  EXPECT_EQ(loader.unloaded, 2);
  UnloadPlugin(w.s, loader);
  EXPECT_EQ(loader.unloaded, 3);
}

TEST(PluginLoader, AbiMismatchSaysBothVersions) {
  Workspace w("loader_abi2");
  ScriptedDialogs dialogs;
  NativeLibraryLoader loader;
  ASSERT_FALSE(LoadPlugin(w.s, loader, dialogs));
  const std::string& m = dialogs.Transcript().at(0);
  EXPECT_NE(m.find("version 2"), std::string::npos) << m;
  EXPECT_NE(m.find("needs version 1"), std::string::npos) << m;
}

TEST(PluginLoader, MissingLibraryGivesTheLoadersReasonOnASecondLine) {
  Workspace w("");
  ScriptedDialogs dialogs;
  NativeLibraryLoader loader;
  EXPECT_FALSE(LoadPlugin(w.s, loader, dialogs));
  const std::string& m = dialogs.Transcript().at(0);
  EXPECT_EQ(m.rfind("message: Не загружается DLL\n", 0), 0u) << m;
  EXPECT_GT(m.size(), std::string("message: Не загружается DLL\n").size());
}

TEST(PluginLoader, TaskNamesOutsideTheWorkingFolderAreRefusedBeforeLoading) {
  for (const char* name : {"", "..", "../TASK", "a/b", "a\\b", "C:TASK", "x..y"}) {
    SCOPED_TRACE(name);
    Workspace w("loader_ok");
    w.s.TaskName = name;
    ScriptedDialogs dialogs;
    CountingLoader loader;
    EXPECT_FALSE(LoadPlugin(w.s, loader, dialogs));
    EXPECT_EQ(loader.loaded, 0);
    ASSERT_EQ(dialogs.Transcript().size(), 1u);
  }
}

TEST(PluginLoader, PathIsTheTaskFolderOfTheWorkingFolder) {
  ProblemState s;
  s.WorkDir = "/work";
  s.TaskName = "LUSS";
  EXPECT_EQ(PluginPath(s), fs::path("/work") / "LUSS" / kPlugin);
}

}  // namespace
