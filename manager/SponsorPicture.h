// The sponsor page's picture, 125 x 125: a note page with a reminder clock.
#pragma once

namespace resources {

extern const char* const SponsorPicture[];

}  // namespace resources
