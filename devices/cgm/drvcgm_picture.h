// The header and pictures of the metafile driver: the metafile descriptor with its defaults
// replacement, and the delimiters and picture descriptors of each picture. Only the metafile
// driver's own files include it.
#pragma once

namespace dev::cgm {

// Writes the metafile header.
void CGMDSC();
// Ends the open picture; V = 255 ends the metafile, otherwise the next picture begins.
void CGMPAG(int v);

}  // namespace dev::cgm
