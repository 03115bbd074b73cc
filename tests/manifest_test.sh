#!/usr/bin/env bash
# The manifest Windows reads out of the built tarnwick.exe: one resource of type 24
# (RT_MANIFEST) named 1, the name Windows looks for in a program's own file (under any other
# it is ignored), and in it per-monitor v2 awareness with its fallbacks, Windows 7 to 11,
# and version 6 of the common controls.
# manifest_test.sh TARNWICK.EXE
set -u
here=$(cd "$(dirname "$0")" && pwd)
exe=$1
. "$here/lib.sh"
[ -f "$exe" ] || { echo "build the Windows program first (make windows)"; exit 1; }

listed=$(wrestool -l --type=24 "$exe")
grep -q '^--type=24 --name=1 --language=[0-9]* ' <<<"$listed" && [ "$(wc -l <<<"$listed")" -eq 1 ] ||
  fail "the manifest resources: ${listed:-none}"
wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest.xml" 2>/dev/null && [ -s "$work/manifest.xml" ] ||
  fail "no manifest named 1 in the executable"
manifest=$(python3 - "$work/manifest.xml" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
def named(tag):
    return [e for e in root.iter() if e.tag.endswith('}' + tag)]
def texts(tag):
    return ','.join(e.text.strip() for e in named(tag) if e.text)
print('dpiAware=' + texts('dpiAware'))
print('dpiAwareness=' + texts('dpiAwareness'))
print('supportedOS=' + ' '.join(sorted(e.get('Id') for e in named('supportedOS'))))
for d in named('dependentAssembly'):
    for a in d:
        if a.tag.endswith('}assemblyIdentity'):
            print('dependency=' + ' '.join(a.get(k, '-') for k in
                  ('type', 'name', 'version', 'processorArchitecture', 'publicKeyToken', 'language')))
PY
) || fail "the manifest cannot be read: $(head -c 300 "$work/manifest.xml")"
want="dpiAware=true/pm
dpiAwareness=PerMonitorV2, PerMonitor
supportedOS={1f676c76-80e1-4239-95bb-83d0f6d0da78} {35138b9a-5d96-4fbd-8e2d-a2440225f93a} {4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38} {8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
dependency=win32 Microsoft.Windows.Common-Controls 6.0.0.0 * 6595b64144ccf1df *"
[ "$manifest" = "$want" ] || fail "the manifest says:
$manifest
want:
$want"
finish windows_manifest
