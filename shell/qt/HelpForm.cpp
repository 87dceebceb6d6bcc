#include "shell/qt/HelpForm.h"

#include <QCoreApplication>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/qt/Pictures.h"

std::filesystem::path FindHelpFile(const std::filesystem::path& workDir) {
  const std::filesystem::path programDir =
      QCoreApplication::applicationDirPath().toStdU16String();
  for (const auto& dir : {programDir, workDir}) {
    std::error_code ec;
    const auto file = dir / THelpForm::FileName;
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("HelpForm");
  setWindowTitle("VEXA Help");
  setWindowIcon(ProgramIcon());
  resize(720, 560);
  HelpBrowser = new QTextBrowser(this);
  HelpBrowser->setObjectName("HelpBrowser");
  HelpBrowser->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(HelpBrowser);
}

void THelpForm::ShowContext(const std::filesystem::path& file, int context) {
  QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(file.u16string()));
  url.setFragment(QString("context%1").arg(context));
  HelpBrowser->setSource(url);
  show();
  raise();
  activateWindow();
}
