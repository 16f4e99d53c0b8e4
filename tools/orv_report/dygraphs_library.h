// Debian's dygraphs (libjs-dygraphs, MIT licence: its notice stays at the head of the script),
// compiled into the tool from /usr/share/javascript/dygraphs by the build, so that a report
// page carries the script itself. Without the source map's comment.
#pragma once

namespace orv_report {

extern const char kDygraphsScript[];
extern const char kDygraphsStyle[];

}  // namespace orv_report
