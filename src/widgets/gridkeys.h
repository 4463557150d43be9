#pragma once

class QAbstractItemView;

// A read-only grid gives Tab back to the window: Tab and Shift+Tab, and Ctrl+Tab and
// Ctrl+Shift+Tab too, move the focus to the next or previous control instead of the
// current cell, so that the keyboard alone can leave the grid for the boxes and
// buttons around it. The arrows still move within the grid.
void letTabLeave(QAbstractItemView *grid);
