#pragma once

class DataSet;
class SettingsStore;

// The settings globals of core/ZMGlobals.h as the main window loads them at its creation.

// SuSyo, TanSyo, SuHa, KinHa and GSyori from the current settings record; a null field
// gives the start value.
void LoadRecordGlobals(DataSet &settings);
// IniFName, DEdit, TaniPer and KakeKu from the registry. A missing value gives the start
// value; an empty one gives 0 for DEdit and TaniPer and 1 for KakeKu; a text that is no
// whole number counts as missing.
void LoadRegistryGlobals(const SettingsStore &registry);
