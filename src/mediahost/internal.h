#pragma once

// Included first by every header of the media host that is not part of its
// interface (api/): only the host and its tests may compile them.
#ifndef IZEL_MEDIAHOST_INTERNALS
#error "a media host internal header: use the interface in mediahost/api/ instead"
#endif
