// Handlers of imagetool's image-operation verbs (image_op_verbs.cpp), listed in the verb table.
#pragma once
#include "verbs.h"

// Gives the handlers one signature, so main can call whichever one the chosen verb table entry
// holds through verb->run. The returned int becomes the exit code of the program, and a 2 also
// makes main print the verb's usage line.
int runNegaposi(const VerbArgs& args);
int runGrey(const VerbArgs& args);
int runBc(const VerbArgs& args);
int runGamma(const VerbArgs& args);
int runHsl(const VerbArgs& args);
int runReplace(const VerbArgs& args);
int runAddColour(const VerbArgs& args);
int runRuleAlpha(const VerbArgs& args);
int runMask(const VerbArgs& args);
int runSplitMask(const VerbArgs& args);
int runComposite(const VerbArgs& args);
int runDifference(const VerbArgs& args);
int runClip(const VerbArgs& args);
int runTrim(const VerbArgs& args);
int runErase(const VerbArgs& args);
int runFlip(const VerbArgs& args);
int runRotate(const VerbArgs& args);
int runResize(const VerbArgs& args);
int runBlur(const VerbArgs& args);
int runMosaic(const VerbArgs& args);
int runClean(const VerbArgs& args);
int runPaint(const VerbArgs& args);  // paint_verb.cpp
