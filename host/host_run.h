#ifndef PLUMO_HOST_HOST_RUN_H_
#define PLUMO_HOST_HOST_RUN_H_

#include <string_view>

#include "host/host_answer.h"
#include "platform/platform.h"

namespace plumo {

// The answer to one request's JSON: the signature plumo --print would print for it, with
// the round of its store kept as --print keeps it. The draw writes nothing but that
// round's state file (RoundOnlyPlatform).
HostAnswer AnswerRequest(Platform& platform, std::string_view request);

// plumo-thunderbird-host: answers each framed request on `input` with one framed answer on
// `output`, in order, until the input ends. A request that cannot be read (too long, no
// JSON object) is answered with an error, and the next is read. Returns the exit status:
// 0 when the input ended between requests; 1, said on standard error, when it ended
// inside one (which is still answered) or a read or a write failed.
int RunHost(Platform& platform, File& input, File& output);

}  // namespace plumo

#endif  // PLUMO_HOST_HOST_RUN_H_
