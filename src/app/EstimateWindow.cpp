/*
 * Defines the shared estimate window, guide pointers and routines used across the program.
 */
#include "app/EstimateWindow.h"

EstimateWindow *FrmMis = nullptr;
GuideWindow *CodeGuide = nullptr;
GuideWindow *MaterialGuide = nullptr;
std::function<void(int mode)> OpenEstimateRoutine;
GuideMaker CodeGuideMaker;
GuideMaker MaterialGuideMaker;
