// The help window of the program: VEXAHELP.html in a QTextBrowser, opened
// at a numbered context (the anchor "context<n>" of the file).
#pragma once

#include <QTextBrowser>
#include <QWidget>
#include <filesystem>

// VEXAHELP.html beside the program, else in the working folder; empty when
// neither holds it.
std::filesystem::path FindHelpFile(const std::filesystem::path& workDir);

class THelpForm : public QWidget {
  Q_OBJECT
 public:
  static inline const char* const FileName = "VEXAHELP.html";

  explicit THelpForm(QWidget* parent = nullptr);

  // Shows file at its section context (1: the first section).
  void ShowContext(const std::filesystem::path& file, int context);

  QTextBrowser* HelpBrowser;
};
