#pragma once

#include <map>
#include <string>

#include "platform/object.h"

namespace momsim {

struct ConfigUpdate;

// Fetches the remote settings, copies them into the store under fixed keys, then has the ad
// manager read them back and start the ad SDK.
class FirebaseRC : public Component {
public:
    std::map<std::string, double> defaultValues;

    void FirebaseRCInit();  // once analytics is ready; only the first call of a run acts
    void DefaultValues();
    void FetchDataAsync();
    void FetchComplete(bool completed);
    void ConfigUpdateListenerEventHandler(const ConfigUpdate& update);
    void SaveKeysInPref();

    void OnDestroy() override;

    bool initialised() const { return initialised_; }

private:
    bool initialised_ = false;
    int updateToken_ = 0;
};

}  // namespace momsim
