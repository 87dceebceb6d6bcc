// The pictures of the windows, drawn at start-up: the program's icon, the
// six tool-bar icons (32 x 32) and the package's logo.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

enum class ToolIcon { Data, Run, Rslts, Close, Help, Exit };

// The program's icon (main window, plot window, about panel).
QIcon ProgramIcon();
QPixmap ProgramIconPixmap(int size);
// A 32 x 32 icon of the tool bar.
QIcon ToolBarIcon(ToolIcon which);
// The subtitle of the logo (at a height of 120 pixels or more) and its
// font, sized so that the text fits the width.
inline constexpr const char* LogoSubtitle = "boundary value problems with a parameter";
QFont LogoSubtitleFont(int width, int height);
// The logo: a branch of solutions with two turning points and the name.
QPixmap LogoPixmap(int width, int height);
