#pragma once
// The 16 x 16 pictures of the main window's flat buttons, drawn here so that
// the program carries no image files. The background is transparent.

#include <QPixmap>

// A yellow folder with a green arrow: open a file.
QPixmap OpenFilePicture();
// A blue curved arrow: delete the chosen pages.
QPixmap DeletePagesPicture();
// A red cross: cancel (close the program).
QPixmap CancelPicture();
