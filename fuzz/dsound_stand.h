// A DirectSound service on the manual mixer device (16 bits, 44100 Hz, stereo) under a root
// whose main window answers mainwnd_get_handles, started at once: it opens no audio device, and
// the harness renders its mix when it wants sound played.
#pragma once

#include "kernel/abstract.h"
#include "platform/dsound/dsound.h"
#include "services/srvc_dsound.h"

namespace fuzz {

inline dsound_service_c *start_manual_dsound(abstract_c *root)
{
    dsound_select_device(DSOUND_DEVICE_MANUAL);
    attribute_list_c attributes;
    add_attribute(nullptr, attributes, "sampling_bits", value_c(16), 0);
    add_attribute(nullptr, attributes, "sampling_rate", value_c(44100), 0);
    add_attribute(nullptr, attributes, "stereo", value_c(1), 0);
    auto *dsound = new dsound_service_c(root, &attributes);
    dsound->message(MSG_VAR(app_startup), 0, nullptr, MSG_ARGS_END);
    return dsound;
}

} // namespace fuzz
