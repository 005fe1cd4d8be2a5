#ifndef BRIXO_APP_KIT_VIEW_CONTROLLER_SHEET_FRAME_H_
#define BRIXO_APP_KIT_VIEW_CONTROLLER_SHEET_FRAME_H_

class QWidget;

// The edge of a sheet, which sets it apart from a light window under it
// where nothing else draws one: no window manager, or a panel drawn inside
// its window.
namespace bxk {

// Keeps room for the edge around the sheet's content.
void keepRoomForSheetFrame(QWidget& sheet);
// Draws the edge; from the sheet's paint event.
void drawSheetFrame(QWidget& sheet);

}  // namespace bxk

#endif  // BRIXO_APP_KIT_VIEW_CONTROLLER_SHEET_FRAME_H_
