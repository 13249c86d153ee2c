// Data groups: predefined table and lookups (see dgroups.h).
#include "results/dgroups.h"

#include <array>

#include "dov/dovpar.h"

namespace res {
namespace {

// The predefined rows in search order; the blank rows are free.
constexpr std::array<PredefinedRow, kPredefinedRows> kRows = {{
    {"CPDATA", 0},
    {"GGELDES", 0},
    {"CADATA", 0},
    {"ASTR", 0},
    {"RSUMMASS", 0},
    {"AMATRIX", 1},
    {"HIERARCH", 1},
    {"HSUPTRAN", 1},
    {"HSUPSTAT", 1},
    {"AMDFREQ", 1},
    {"SCONCEPT", 1},
    {"SCONMESH", 1},
    {"SCONPLIS", 1},
    {"SPROSELE", 1},
    {"SPROSECT", 1},
    {"SPROMATR", 1},
    {"SPROSEGM", 1},
    {"SPROHYDR", 1},
    {"SPROCODE", 1},
    {"SPROORIE", 1},
    {"SPROECCE", 1},
    {"SPROPILE", 1},
    {"SPROSOIL", 1},
    {"RSUMLOAD", 1},
    {"RSUMREAC", 1},
    {"WDRESREF", 1},
    {"AMDSTIFF", 3},
    {"AMDMASS", 3},
    {"AMDDAMP", 3},
    {"AMDLOAD", 3},
    {"GSETMEMB", 3},
    {"AMDDISP", 3},
    {"AMDACCL", 3},
    {"AMDVELO", 3},
    {"IDENT", 20},
    {"GBEAMG", 20},
    {"GIORH", 20},
    {"GUSYI", 20},
    {"GCHAN", 20},
    {"GBOX", 20},
    {"GPIPE", 20},
    {"GBARM", 20},
    {"GTONP", 20},
    {"", 0},
    {"MISOSEL", 20},
    {"MISOPL", 20},
    {"MISOHL", 20},
    {"MISOHNL", 20},
    {"MISOEML", 20},
    {"MISOAL", 20},
    {"MORSMEL", 20},
    {"MORSSEL", 20},
    {"MAXSPR", 20},
    {"MAXDMP", 20},
    {"MGSPRNG", 20},
    {"MGDAMP", 20},
    {"", 0},
    {"BLDEP", 20},
    {"GLMASS", 20},
    {"BROT", 20},
    {"MORSSOL", 20},
    {"ACFD", 20},
    {"GDOBO", 20},
    {"GLSEC", 20},
    {"GIORHR", 20},
    {"GCHANR", 20},
    {"GLSECR", 20},
    {"MSHGLSP", 20},
    {"MGLMASS", 20},
    {"MGLDAMP", 20},
    {"MGMASS", 20},
    {"MCNT", 20},
    {"GCOORD", 21},
    {"GELREF1", 21},
    {"GELTH", 21},
    {"ADDATA", 21},
    {"BNBCD", 21},
    {"BQDP", 21},
    {"BNDOF", 21},
    {"BNTRCOS", 21},
    {"GELMNT2", 21},
    {"GELINT", 21},
    {"GCROINT", 21},
    {"GECCEN", 21},
    {"GUNIVEC", 21},
    {"GELSTRP", 21},
    {"BELFIX", 21},
    {"MTRSOL", 21},
    {"", 0},
    {"MTRMEL", 21},
    {"MTRSEL", 21},
    {"GSLAYER", 21},
    {"GSLPLATE", 21},
    {"GSLSTIFF", 21},
    {"GSEPSPEC", 21},
    {"GECC", 21},
    {"BRIGDI", 21},
    {"BRIGVE", 21},
    {"AME", 22},
    {"BSELL", 22},
    {"BNWALO", 22},
    {"BEWALO1", 22},
    {"GNODE", 31},
    {"GELMNT1", 31},
    {"BEMASS1", 31},
    {"BEDRAG1", 31},
    {"DATE", 40},
    {"TEXT", 40},
    {"", 0},
    {"", 0},
    {"TDNODE", 41},
    {"TDELEM", 41},
    {"TDRESREF", 41},
    {"TDSERIES", 41},
    {"TDSUPNAM", 41},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"TDSETNAM", 41},
    {"TDLOAD", 41},
    {"TDSECT", 41},
    {"TDMATER", 41},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"TSLAYER", 41},
    {"TDSCONC", 41},
    {"BNMASS", 51},
    {"BGRAV", 51},
    {"BRIGAC", 51},
    {"BNIEQ", 51},
    {"BNDISPL", 52},
    {"BNLOAD", 52},
    {"BEUSLO", 52},
    {"BEUVLO", 52},
    {"BELLO2", 52},
    {"BELOAD1", 52},
    {"BEISTE", 52},
    {"BNTEMP", 52},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"BNINCO", 52},
    {"BNACCLO", 52},
    {"BELLAX", 52},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"BNLOAX", 52},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
}};

// The last digit is nref and the tens digit irec: 52 gives nref 2 and irec 5, and 3 gives nref 3
// and irec 0. Higher digits are ignored.
void decode(i64 code, int& nref, int& irec) {
  nref = static_cast<int>(code % 10);
  irec = static_cast<int>((code % 100) / 10);
}

bool blank(std::string_view nm) { return same_name(nm, ""); }

// Accepts any k, including a remembered one that no longer fits: the range is tested before the
// name is indexed, and name and table are compared anew. An md of 0 stands for no table and
// matches nothing.
bool entry_matches(i64 k, std::string_view idgr, i64 md) {
  if (k < 1 || k > layer().n || md == 0) return false;
  const std::string& nm = layer().name[static_cast<std::size_t>(k)];
  return !blank(nm) && same_name(nm, idgr) && HW(index_of(k), hw::IFTAB) == md;
}

// Returns the first matching entry, counted from 1, or 0 for none, so 0 can serve as "not found"
// in the callers.
i64 scan(std::string_view idgr, i64 md) {
  if (md == 0) return 0;
  for (i64 k = 1; k <= layer().n; ++k)
    if (entry_matches(k, idgr, md)) return k;
  return 0;
}

// Returns the row number from 1, or 0. The free rows have blank names and would match a blank
// idgr, which is why DGRFND turns blank names away first.
int predefined(std::string_view idgr) {
  for (int k = 1; k <= kPredefinedRows; ++k)
    if (same_name(kRows[static_cast<std::size_t>(k - 1)].name, idgr)) return k;
  return 0;
}

// The cache argument is the caller's own remembered entry, so DGRLOC and DGRFND do not disturb
// each other's. ind must be set before the code is read, because HW is addressed through it.
void found(i64 k, i64& cache, std::string_view idgr, int& ind, int& nref, int& irec, int& ierr) {
  cache = k;
  ind = static_cast<int>(index_of(k));
  decode(HW(ind, hw::NRTAB), nref, irec);
  ierr = 0;
  if (layer().print >= 4)
    line("     Pointer table, IDGR: " + name8(idgr) + "  IND:" + dov::I(ind, 4) + "  NREF:" +
         dov::I(nref, 2) + "  IREC:" + dov::I(irec, 2));
}

// The type is known but has no entry in the table searched: ind is 0 and ierr 7309, while nref and
// irec are still valid for the caller.
void typed(std::string_view idgr, i64 code, int& ind, int& nref, int& irec, int& ierr) {
  ind = 0;
  decode(code, nref, irec);
  ierr = 7309;
  if (layer().print >= 4)
    line("     Predefined data group, IDGR: " + name8(idgr) + "  NREF:" + dov::I(nref, 2) +
         "  IREC:" + dov::I(irec, 2));
}

// Clears the three results, so no value from an earlier call is left beside code 7331.
void unknown(std::string_view idgr, int& ind, int& nref, int& irec, int& ierr) {
  ind = nref = irec = 0;
  ierr = 7331;
  if (layer().print >= 4) line("     Unknown data group type, IDGR: " + name8(idgr));
}

}  // namespace

// Rows count from 1; a number outside the table gives a blank row with code 0 instead of reading
// past the array.
PredefinedRow predefined_row(int k) {
  if (k < 1 || k > kPredefinedRows) return {"", 0};
  return kRows[static_cast<std::size_t>(k - 1)];
}

void DGRLOC(std::string_view idgr, int& ind, int& nref, int& irec, int& ierr) {
  LayerState& s = layer();
  // The remembered entry is tried against the input table alone. If the last hit was in the output
  // table, the input table is scanned again, so an entry that has appeared there since takes
  // precedence.
  i64 k = entry_matches(s.loc_cache, idgr, input_md()) ? s.loc_cache : 0;
  if (k == 0) k = scan(idgr, input_md());
  if (k == 0) k = scan(idgr, output_md());
  if (k != 0) return found(k, s.loc_cache, idgr, ind, nref, irec, ierr);
  // Reached when neither table holds the group; the predefined code then still tells its record
  // form.
  const int row = predefined(idgr);
  if (row != 0) return typed(idgr, kRows[static_cast<std::size_t>(row - 1)].code, ind, nref, irec, ierr);
  unknown(idgr, ind, nref, irec, ierr);
}

void DGRFND(std::string_view idgr, int& ind, int& nref, int& irec, int& ierr) {
  LayerState& s = layer();
  if (blank(idgr)) {
    line("     Data group name is blank, IDGR: " + std::string(idgr));
    return unknown(idgr, ind, nref, irec, ierr);
  }
  const i64 md = output_md();
  // Unlike DGRLOC, this accepts an entry only from the output table. A remembered entry that still
  // matches saves the scan.
  i64 k = entry_matches(s.fnd_cache, idgr, md) ? s.fnd_cache : 0;
  // Remembers an entry of the same name that belongs to another table. It is never returned as
  // found, but its code can describe a type that is not predefined.
  i64 other = 0;
  if (k == 0) {
    for (i64 j = 1; j <= s.n; ++j) {
      const std::string& nm = s.name[static_cast<std::size_t>(j)];
      if (blank(nm) || !same_name(nm, idgr)) continue;
      // A match in the output table ends the scan at once. Otherwise the scan runs on, and the
      // last entry with the name is the one kept in other. With md 0 no entry can match here.
      if (md != 0 && HW(index_of(j), hw::IFTAB) == md) {
        k = j;
        break;
      }
      other = j;
    }
    const i64 c = s.fnd_cache;
    if (k == 0 && other == 0 && c >= 1 && c <= s.n && !blank(s.name[static_cast<std::size_t>(c)]) &&
        same_name(s.name[static_cast<std::size_t>(c)], idgr))
      other = c;
  }
  if (k != 0) return found(k, s.fnd_cache, idgr, ind, nref, irec, ierr);
  // The predefined code comes before the code of an entry in another table, so for a name known to
  // both, the fixed table decides nref and irec.
  const int row = predefined(idgr);
  if (row != 0) return typed(idgr, kRows[static_cast<std::size_t>(row - 1)].code, ind, nref, irec, ierr);
  // Reports 7309 with ind 0: the other entry lends its stored code, but its index is not handed
  // out because it lies outside the output table.
  if (other != 0) return typed(idgr, HW(index_of(other), hw::NRTAB), ind, nref, irec, ierr);
  unknown(idgr, ind, nref, irec, ierr);
}

}  // namespace res
