#pragma once
// The menu items that behave alike in every graph window that has them, connected once: the
// window's shared menus (GraphWindowBase::Menus) give the items, and the window keeps the
// commands that are its own (saving, printing, the analysis window, its own device).

#include <cstdint>

namespace graph {

class GraphWindowBase;

// Options > Selected File(s): Point, Bold and Normal (mplotpoint, mBold, mNone) on the
// window's plots. The style routines tick the item themselves; the tick a click already gave is
// taken back first, so an item is acted on unless it was ticked before the click.
void ConnectPlotStyleItems(GraphWindowBase& window);

// Exit, the Chart Recorder and Global Mode windows (not from the global-mode window itself), and
// the Windows menu and About: mExit, mRecorder, mglobal, mCascade, mTile, mClose and mAbout.
void ConnectWindowMenuItems(GraphWindowBase& window);

// File > Load data file and Import (mLoad; mClipboard and mTextFile for the window's kind and
// instance; mImpTramsel), those of them the window has.
void ConnectImportItems(GraphWindowBase& window);

// Connects those of these items the window has: the import items above, mSavePlusSetup, mTmpSetup, mPrinterSetup,
// mLastFile1..4, mKinetics, mPeltier, ImageSave, ImageCopy, SetGrid (on gridFlag), mZeroAxis, the
// plot styles and the window items above.
void ConnectCommonMenuItems(GraphWindowBase& window, std::int16_t& gridFlag);

}  // namespace graph
