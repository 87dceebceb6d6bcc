// The help window of the program: VEXAHELP.html in a QTextBrowser, opened
// at a numbered context (the anchor "context<n>" of the file), with Back and
// Forward (Alt+Left, Alt+Right) over the links followed; Esc and Ctrl+W
// close it.
#pragma once

#include <QAction>
#include <QTextBrowser>
#include <QToolBar>
#include <QWidget>
#include <filesystem>

// VEXAHELP.html beside the program (programDir), in programDir/../share/vexa
// (installed, or the build tree's copy), else in the working folder; empty
// when none holds it.
std::filesystem::path FindHelpFile(const std::filesystem::path& programDir,
                                   const std::filesystem::path& workDir);

class THelpForm : public QWidget {
  Q_OBJECT
 public:
  static inline const char* const FileName = "VEXAHELP.html";

  explicit THelpForm(QWidget* parent = nullptr);

  // Shows file at its section context (1: the first section).
  void ShowContext(const std::filesystem::path& file, int context);

  QToolBar* HelpToolBar;
  QAction *actBack, *actForward;
  QTextBrowser* HelpBrowser;
};
