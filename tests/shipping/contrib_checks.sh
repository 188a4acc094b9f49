# SPDX-License-Identifier: MIT
# Syntax checks of the scheduling files for machines without the tools that
# read them: a systemd unit's sections and keys, cron.d lines, udev rules.
# shellcheck shell=bash
# Sourced; each check prints the offending line and returns non-zero.

# A systemd unit file: [Section] headers of the known sections, Key=Value
# lines inside them, comments and blanks; a service needs ExecStart, a timer
# a time to fire.
check_unit() {
  local file=$1 section="" line n=0 keys=" "
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    case $line in
      '' | '#'* | ';'*) continue ;;
    esac
    if [[ $line =~ ^\[([A-Za-z]+)\]$ ]]; then
      section=${BASH_REMATCH[1]}
      case $section in
        Unit | Service | Timer | Install) ;;
        *) echo "$file:$n: unknown section [$section]"; return 1 ;;
      esac
    elif [[ $line =~ ^([A-Za-z][A-Za-z0-9]*)=(.*)$ ]]; then
      [ -n "$section" ] || { echo "$file:$n: key outside a section"; return 1; }
      keys+="$section.${BASH_REMATCH[1]} "
    else
      echo "$file:$n: not a section, key=value or comment: $line"
      return 1
    fi
  done < "$file"
  case $file in
    *.service)
      [[ $keys == *" Service.ExecStart "* ]] || { echo "$file: no ExecStart"; return 1; } ;;
    *.timer)
      [[ $keys == *" Timer.OnCalendar "* || $keys == *" Timer.OnUnitActiveSec "* ]] ||
        { echo "$file: the timer never fires"; return 1; } ;;
  esac
}

# One field of a cron time: comma-separated *, N or N-M, each with an
# optional /step, within [low, high]; names allowed where given.
cron_field() {
  local field=$1 low=$2 high=$3 names=${4:-} item range step a b items
  IFS=, read -ra items <<< "$field"
  [ ${#items[@]} -gt 0 ] || return 1
  for item in "${items[@]}"; do
    range=${item%%/*}
    step=""
    [[ $item == */* ]] && step=${item#*/}
    if [ -n "$step" ] && ! [[ $step =~ ^[0-9]+$ && $step -gt 0 ]]; then return 1; fi
    [ "$range" = '*' ] && continue
    if [ -n "$names" ] && [[ " $names " == *" ${range,,} "* ]]; then continue; fi
    if [[ $range =~ ^([0-9]+)(-([0-9]+))?$ ]]; then
      a=$((10#${BASH_REMATCH[1]}))
      b=$a
      [ -n "${BASH_REMATCH[3]}" ] && b=$((10#${BASH_REMATCH[3]}))
      [ "$a" -ge "$low" ] && [ "$b" -le "$high" ] && [ "$a" -le "$b" ] || return 1
    else
      return 1
    fi
  done
}

# A file for /etc/cron.d: VAR=value lines, comments, and lines of five time
# fields (or an @ keyword), a user name and a command; it must end in a newline.
check_cron() {
  local file=$1 line n=0 jobs=0 f
  [ -z "$(tail -c 1 "$file")" ] || { echo "$file: the last line has no newline (cron drops it)"; return 1; }
  while IFS= read -r line; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*(#.*)?$ ]] && continue
    [[ $line =~ ^[A-Za-z_][A-Za-z0-9_]*=.*$ ]] && continue
    read -r -a f <<< "$line"
    if [[ ${f[0]} == @* ]]; then
      case ${f[0]} in
        @reboot | @yearly | @annually | @monthly | @weekly | @daily | @midnight | @hourly) ;;
        *) echo "$file:$n: unknown keyword ${f[0]}"; return 1 ;;
      esac
      f=(x x x x "${f[@]}")
    else
      cron_field "${f[0]:-}" 0 59 || { echo "$file:$n: bad minute: ${f[0]:-}"; return 1; }
      cron_field "${f[1]:-}" 0 23 || { echo "$file:$n: bad hour: ${f[1]:-}"; return 1; }
      cron_field "${f[2]:-}" 1 31 || { echo "$file:$n: bad day of month: ${f[2]:-}"; return 1; }
      cron_field "${f[3]:-}" 1 12 "jan feb mar apr may jun jul aug sep oct nov dec" ||
        { echo "$file:$n: bad month: ${f[3]:-}"; return 1; }
      cron_field "${f[4]:-}" 0 7 "sun mon tue wed thu fri sat" ||
        { echo "$file:$n: bad day of week: ${f[4]:-}"; return 1; }
    fi
    [[ ${f[5]:-} =~ ^[a-z_][a-z0-9_-]*$ ]] || { echo "$file:$n: bad user: ${f[5]:-}"; return 1; }
    [ ${#f[@]} -ge 7 ] || { echo "$file:$n: no command"; return 1; }
    jobs=$((jobs + 1))
  done < "$file"
  [ "$jobs" -gt 0 ] || { echo "$file: no job line"; return 1; }
}

# udev rules: each line a comma-separated list of KEY op "value", match keys
# with == or !=, assignment keys with =, +=, -= or :=, at least one of each;
# RUN programs given by absolute path.
check_udev() {
  local file=$1 line n=0 rest key op value matches assigns
  local match_keys=" ACTION DEVPATH KERNEL KERNELS SUBSYSTEM SUBSYSTEMS DRIVER DRIVERS ATTRS TAGS RESULT CONST TEST PROGRAM "
  local assign_keys=" RUN NAME SYMLINK OWNER GROUP MODE LABEL GOTO IMPORT OPTIONS SECLABEL "
  local both_keys=" ENV ATTR SYSCTL TAG "
  while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*(#.*)?$ ]] && continue
    rest=$line matches=0 assigns=0
    while [ -n "$rest" ]; do
      if ! [[ $rest =~ ^[[:space:]]*([A-Z_]+)(\{[^}]*\})?[[:space:]]*(==|!=|\+=|-=|:=|=)[[:space:]]*\"([^\"]*)\"[[:space:]]*(,[[:space:]]*|$)(.*)$ ]]; then
        echo "$file:$n: cannot read the rule from: $rest"
        return 1
      fi
      key=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} value=${BASH_REMATCH[4]} rest=${BASH_REMATCH[6]}
      if [[ $op == "==" || $op == "!=" ]]; then
        [[ $match_keys == *" $key "* || $both_keys == *" $key "* ]] ||
          { echo "$file:$n: $key cannot be matched"; return 1; }
        matches=$((matches + 1))
      else
        [[ $assign_keys == *" $key "* || $both_keys == *" $key "* ]] ||
          { echo "$file:$n: $key cannot be assigned"; return 1; }
        assigns=$((assigns + 1))
        if [ "$key" = RUN ] && [[ $value != /* ]]; then
          echo "$file:$n: RUN needs an absolute program path: $value"
          return 1
        fi
      fi
    done
    [ "$matches" -gt 0 ] && [ "$assigns" -gt 0 ] ||
      { echo "$file:$n: a rule needs a match and an action"; return 1; }
  done < "$file"
}
