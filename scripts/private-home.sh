# Sourced helper: points HOME and the XDG folders at a private folder (the first
# argument) and forgets the caller's session bus and desktop, so a run of the program
# never touches the settings or desktop of whoever starts it.
private_home() {
  local home=$1
  export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
  export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_DIRS="$home/etc/xdg"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS XDG_CURRENT_DESKTOP DESKTOP_SESSION SWAYSOCK HYPRLAND_INSTANCE_SIGNATURE
}
