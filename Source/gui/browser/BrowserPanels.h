#pragma once

#include "gui/browser/BrowserPanelStandIns.h"
#include "gui/browser/TKJuce_UPB_AddCollectionMenu.h"
#include "gui/browser/TKJuce_UPB_PatchInfo.h"
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"
#include "gui/browser/TKJuce_UPB_Saving.h"

// The panels the browser builds. Each name stands for a stand-in until its panel exists; swapping one in
// is a change of this file (and of what the browser calls, where the real panel differs).
using BrowserPatchInfoPanel = TKJuce_UPB_PatchInfo;
using BrowserLibraryPanel = TKJuce_UPB_PatchLibrary;
using BrowserSaveForm = TKJuce_UPB_Saving;
using BrowserDirectoryPanel = TKJuce_UPB_AddCollectionMenu;
