#pragma once

#include <QString>

class DataSet;
class SettingsStore;

// The settings globals of core/ZMGlobals.h as the main window loads them at its creation.

// SuSyo, TanSyo, SuHa, KinHa and GSyori from the current settings record; a null field
// gives the start value, a value outside its field's rule the rule's default.
void LoadRecordGlobals(DataSet &settings);
// IniFName, DEdit, TaniPer and KakeKu from the registry. A missing value gives the start
// value; an empty one gives 0 for DEdit and TaniPer and 1 for KakeKu; a text outside the
// value's rule (no number, or none of its choices) counts as missing.
void LoadRegistryGlobals(const SettingsStore &registry);

// At start (the main window's creation): every value of the settings record and of the settings
// file's values (FieldRules) outside its rule is brought into it (dbdomain::bring: kept when it
// fits, else the rule's default) and stored so, so that the next start finds it kept; the one
// warning naming each (caption, value read, value kept) is returned, empty when every value was
// kept. A record or file that takes no write keeps its values; the warning says so.
QString KeepSettingsInRules(DataSet &record, SettingsStore &file);
