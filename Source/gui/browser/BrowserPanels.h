#pragma once

#include "gui/browser/TKJuce_UPB_AddCollectionMenu.h"
#include "gui/browser/TKJuce_UPB_PatchInfo.h"
#include "gui/browser/TKJuce_UPB_PatchLibrary.h"
#include "gui/browser/TKJuce_UPB_Saving.h"

// The panels the browser builds, named by the place they fill.
using BrowserPatchInfoPanel = TKJuce_UPB_PatchInfo;
using BrowserLibraryPanel = TKJuce_UPB_PatchLibrary;
using BrowserSaveForm = TKJuce_UPB_Saving;
using BrowserDirectoryPanel = TKJuce_UPB_AddCollectionMenu;
