#pragma once
// The names a shared library offers to its callers: every defined symbol of its dynamic table
// that is not local, whatever its kind (functions, objects, weak template code). This is the list
// `nm -D --defined-only` prints.

#include <elf.h>

#include <set>
#include <string>

#include "test_paths.h"

namespace fxtest {

inline std::set<std::string> ExportedNames(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::set<std::string> names;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sh = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    const char* strtab = bytes.data() + sh[sh[i].sh_link].sh_offset;
    const auto* sym = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sh[i].sh_offset);
    const size_t n = sh[i].sh_size / sizeof(Elf64_Sym);
    for (size_t k = 0; k < n; ++k) {
      const unsigned type = ELF64_ST_TYPE(sym[k].st_info);
      if (sym[k].st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym[k].st_info) == STB_LOCAL ||
          type == STT_SECTION || type == STT_FILE || strtab[sym[k].st_name] == '\0')
        continue;
      names.insert(strtab + sym[k].st_name);
    }
  }
  return names;
}

}  // namespace fxtest
