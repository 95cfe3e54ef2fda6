/*
 * Keeps two private linked lists, one of aliases and one of interned texts. A new alias goes to
 * the head of its list once a search shows the name is free, and resolving uses that same exact,
 * case-sensitive search. Interning walks a sorted list, so a single pass finds either the stored
 * text or the place for a new one.
 */
#include "platform/vorl_alias.h"

#include <cstdlib>
#include <cstring>

#include "platform/vorl_log.h"

namespace {

struct AliasEntry {
  AliasEntry *next;
  const char *name;
  const char *target;
};

struct InternNode {
  InternNode *next;
  char text[1];
};

AliasEntry *aliases = nullptr;
InternNode *interned = nullptr;  // kept in strcmp order

const AliasEntry *find_alias(const char *name) {
  for (const AliasEntry *entry = aliases; entry; entry = entry->next) {
    if (strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

}  // namespace

int vorl_alias(const char *name, const char *target) {
  if (find_alias(name)) {
    vorl_log("Second alias for '%s' ('%s') ignored\n", name, target);
    return 0;
  }
  size_t name_bytes = strlen(name) + 1;
  size_t target_bytes = strlen(target) + 1;
  // One block holds the entry and both texts.
  char *block = (char *)malloc(sizeof(AliasEntry) + name_bytes + target_bytes);
  if (!block) {
    vorl_log("Can't alias %s to %s -- out of memory\n", name, target);
    return 0;
  }
  AliasEntry *entry = (AliasEntry *)block;
  char *texts = block + sizeof(AliasEntry);
  memcpy(texts, name, name_bytes);
  memcpy(texts + name_bytes, target, target_bytes);
  entry->name = texts;
  entry->target = texts + name_bytes;
  entry->next = aliases;
  aliases = entry;
  return 1;
}

// A found target points into the entry's own block, so it lasts until the aliases are reset; an
// unknown name comes back as the caller's own pointer.
const char *vorl_alias_resolve(const char *name) {
  const AliasEntry *entry = find_alias(name);
  return entry ? entry->target : name;
}

const char *vorl_intern(const char *text) {
  // Holding the address of the pointer to change lets an insert at the head work like any other.
  // With "a" and "c" stored, "b" stops at the link inside "a", which still leads to "c".
  InternNode **link = &interned;
  while (*link) {
    int order = strcmp((*link)->text, text);
    if (order == 0) return (*link)->text;
    if (order > 0) break;
    link = &(*link)->next;
  }
  size_t bytes = strlen(text) + 1;
  InternNode *node = (InternNode *)malloc(sizeof(InternNode) + bytes);
  if (!node) return nullptr;
  memcpy(node->text, text, bytes);
  node->next = *link;
  *link = node;
  return node->text;
}

void vorl_alias_reset_for_tests(void) {
  while (aliases) {
    AliasEntry *next = aliases->next;
    free(aliases);
    aliases = next;
  }
}
