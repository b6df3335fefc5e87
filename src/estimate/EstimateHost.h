#pragma once

// What the engine asks of the estimate windows (TFrmDbm::EngineHost): warnings in the
// system's boxes and the factor choice; its notices about an estimate go to the open document
// of the key (EstimateNotices), which its window follows.
class TFrmDbm;

void InstallEstimateHost(TFrmDbm &dbm);
