#pragma once

// What the engine asks of the estimate windows (TFrmDbm::EngineHost): warnings in the
// system's boxes, the factor choice, and the window of an estimate key refreshing its cover
// and level tree.
class TFrmDbm;

void InstallEstimateHost(TFrmDbm &dbm);
