// The prolog and pages of the PostScript driver: the header comments and the prolog at the open,
// each page's PgSta and PgEnd, and at the release the trailer with the bounding box and the page
// count. Only the PostScript driver's own files include it.
#pragma once

namespace dev {

// Writes the header comments and the prolog in its landscape, encapsulated and colour forms.
void EPSPRO();
// Ends the page (V >= 0) and begins the next, or with 255 writes the trailer; V < 0 begins
// page 1. A clear of a page that nothing was drawn on keeps it.
void EPSPAG(int v);

}  // namespace dev
