# Sourced by the road scripts. private_app_folder BUILD_DIR FOLDER links the
# client's program and the modules it loads from beside itself into FOLDER
# and prints the program's path there. A client that updates itself
# downloads into a folder beside its program: roads running at once from one
# build would otherwise write into the same folder and take each other's
# files away.
private_app_folder() {
  local from="$1/src/app" to="$2" file
  mkdir -p "$to" || return 1
  for file in "$from"/quorvel "$from"/quorvel-update-installer "$from"/*.so; do
    [ -e "$file" ] || continue
    ln "$file" "$to/" 2>/dev/null || cp -p "$file" "$to/" || return 1
  done
  echo "$to/quorvel"
}
