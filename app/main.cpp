// The converter's entry: the application object, the main window, the event loop. Static
// initialisation has already made the program-wide lists (the account registry among
// them); their destructors run after the loop ends, once the window has written the
// settings and freed its rows.
#include "app/MainWindow.h"

int main(int argc, char** argv) {
  moravex::TApplication app(argc, argv);
  moravex::TApplication::setApplicationName(QStringLiteral("Moravex"));
  int result = 0;
  {
    moravex::TfmMain fmMain;
    fmMain.show();
    result = moravex::TApplication::exec();
  }
  return result;
}
