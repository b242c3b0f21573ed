#!/bin/sh
# Prints the source entries ("deb-src") that mirror the binary entries ("deb") of the apt source
# files named, so source packages come from the same archives as the machine's binary packages
# and no mirror is named in the project. Files ending in .sources are read as deb822 stanzas and
# give stanzas; every other file is read as one-line entries and gives lines. Plain POSIX sh and
# awk: Debian's default awk is mawk, which has no GNU extensions.
#
#   scripts/deps/deb-src-entries.sh FILE...
set -eu

for f; do
  case $f in
    *.sources)
      # A stanza (paragraph) whose Types field lists "deb" is copied with Types "deb-src". Field
      # names are case-insensitive; a comment line that mentions Types is not the field.
      awk 'BEGIN { RS = ""; ORS = "\n\n"; types = "[Tt][Yy][Pp][Ee][Ss]:" }
        $0 ~ ("(^|\n)" types "([^\n]*[ \t])?deb([ \t][^\n]*)?(\n|$)") {
          if ($0 ~ ("^" types)) sub("^" types "[^\n]*", "Types: deb-src")
          else sub("\n" types "[^\n]*", "\nTypes: deb-src")
          print
        }' "$f"
      ;;
    *)
      # Whole lines, also when the file's last line has no newline.
      awk '/^[ \t]*deb[ \t]/ { sub(/^[ \t]*deb[ \t]/, "deb-src "); print }' "$f"
      ;;
  esac
done
