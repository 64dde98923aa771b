# Shared by ./play and ./test: installs what the build needs when it is missing.
# Sourced, not run.

kelpo_need() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 "${missing[@]}"
}

kelpo_build_packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev)

# The Debian package and its checks: dpkg-buildpackage with debhelper, lintian,
# the AppStream and desktop entry validators, man for the manual pages'
# warnings.
kelpo_package_packages=(build-essential dpkg-dev debhelper file lintian appstream desktop-file-utils man-db)

# The browser version: Debian's emscripten builds it (and brings Node.js and
# binaryen), Debian's terser shortens its script.
kelpo_web_packages=(emscripten node-terser)
# Some Node.js packages bring npm, Debian's does not.
kelpo_need_npm() {
  command -v npm >/dev/null 2>&1 || kelpo_need npm
}
