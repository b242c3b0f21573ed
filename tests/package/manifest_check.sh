#!/usr/bin/env bash
# Checks the winget and scoop manifests that scripts/package.sh wrote beside the assets in
# dist/: yamllint and the YAML and JSON parsers read them, every field winget's 1.12.0 schema
# and scoop require is there, and their URLs and hashes are those of the packed Windows zip.
# Then the demo release server (Gitea's paths) serves dist/: scoop's checkver finds this
# version in its list, and the manifests' URLs and autoupdate's hash URL serve the zip and
# its .sha256.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
dist=${1:-$root/dist}
bin_dir=${BIN_DIR:-$root/build/release/bin}
version=$(sed -n 's/^project(lanewatch VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
release_url=${LANEWATCH_RELEASE_URL:-https://releases.lanewatch.app}
winget=$dist/winget/manifests/q/Quillon/Lanewatch/$version

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# As the community repository writes them: long URLs, no "---", lists not indented under their key.
yamllint --strict -d '{extends: default, rules: {line-length: disable, document-start: disable, indentation: {indent-sequences: consistent}}}' "$winget" ||
  fail "yamllint: $winget"

work=$(mktemp -d)
demo_pid=
trap '[ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$bin_dir/lanewatch-demo-release" --port "$port" --dist "$dist" --latest "$version" >"$work/demo.log" 2>&1 &
demo_pid=$!

python3 - "$dist" "$winget" "$version" "${release_url%/}" "http://127.0.0.1:$port" <<'EOF' || failures=$((failures + 1))
import hashlib, json, re, sys, time, urllib.request, zipfile
import yaml

dist, winget, version, base, demo = sys.argv[1:]
zip_name = f"lanewatch-{version}-windows-x86_64.zip"
zip_path = f"{dist}/{zip_name}"
with open(zip_path, "rb") as f:
    zip_bytes = f.read()
sha256 = hashlib.sha256(zip_bytes).hexdigest()
page = f"{base}/quillon/lanewatch"
zip_url = f"{page}/releases/download/v{version}/{zip_name}"
in_zip = set(zipfile.ZipFile(zip_path).namelist())
failures = []

def check(ok, what):
    if not ok:
        failures.append(what)

# winget: three files named after the package, one schema version, the header naming it.
package = "Quillon.Lanewatch"
docs = {}
for kind, name in [("version", f"{package}.yaml"), ("installer", f"{package}.installer.yaml"),
                   ("defaultLocale", f"{package}.locale.en-US.yaml")]:
    with open(f"{winget}/{name}", encoding="utf-8") as f:
        text = f.read()
    doc = yaml.safe_load(text)
    docs[kind] = doc
    check(isinstance(doc, dict), f"{name}: not a mapping")
    schema = doc.get("ManifestVersion")
    check(schema == "1.12.0", f"{name}: ManifestVersion {schema!r}")
    header = f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{kind}.{schema}.schema.json\n"
    check(text.startswith(header), f"{name}: first line {text.splitlines()[0]!r}")
    check(doc.get("ManifestType") == kind, f"{name}: ManifestType {doc.get('ManifestType')!r}")
    check(doc.get("PackageIdentifier") == package, f"{name}: PackageIdentifier {doc.get('PackageIdentifier')!r}")
    check(doc.get("PackageVersion") == version, f"{name}: PackageVersion {doc.get('PackageVersion')!r}")
    for key, value in doc.items():
        check(value not in (None, "", []), f"{name}: {key} is empty")

identifier_part = r'[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}'
check(re.fullmatch(rf"{identifier_part}(\.{identifier_part}){{1,7}}", package), "PackageIdentifier pattern")

version_doc, installer, locale = docs["version"], docs["installer"], docs["defaultLocale"]
check(version_doc.get("DefaultLocale") == "en-US" == locale.get("PackageLocale"), "locales differ")
for key in ["Publisher", "PackageName", "License", "ShortDescription"]:
    check(isinstance(locale.get(key), str) and locale[key], f"defaultLocale: no {key}")
check(len(locale.get("ShortDescription", "")) <= 256, "ShortDescription longer than 256")
check(locale.get("Moniker") == "lanewatch", "Moniker")

check(installer.get("InstallerType") == "zip", f"InstallerType {installer.get('InstallerType')!r}")
check(installer.get("NestedInstallerType") == "portable", "NestedInstallerType")
nested = installer.get("NestedInstallerFiles") or [{}]
check(nested == [{"RelativeFilePath": "lanewatch.exe", "PortableCommandAlias": "lanewatch"}],
      f"NestedInstallerFiles {nested!r}")
check(nested[0].get("RelativeFilePath") in in_zip, "the nested installer file is not in the zip")
check(re.fullmatch(r"\d{4}-\d{2}-\d{2}", str(installer.get("ReleaseDate"))), "ReleaseDate")
installers = installer.get("Installers") or []
check(len(installers) == 1, f"{len(installers)} installers")
for entry in installers:
    check(entry.get("Architecture") == "x64", f"Architecture {entry.get('Architecture')!r}")
    check(entry.get("InstallerUrl") == zip_url, f"InstallerUrl {entry.get('InstallerUrl')!r}, not {zip_url}")
    check(re.fullmatch(r"[0-9A-F]{64}", entry.get("InstallerSha256", "")), "InstallerSha256 is not 64 hex digits")
    check(entry.get("InstallerSha256", "").lower() == sha256, "InstallerSha256 is not the zip's")

# scoop
with open(f"{dist}/scoop/lanewatch.json", encoding="utf-8") as f:
    scoop = json.load(f)
for key in ["version", "description", "homepage", "license", "architecture", "bin", "checkver", "autoupdate"]:
    check(key in scoop, f"scoop: no {key}")
check(scoop.get("version") == version, f"scoop: version {scoop.get('version')!r}")
check(scoop.get("homepage") == page, "scoop: homepage")
x64 = scoop.get("architecture", {}).get("64bit", {})
check(x64.get("url") == zip_url, f"scoop: url {x64.get('url')!r}")
check(x64.get("hash") == sha256, "scoop: hash is not the zip's")
check(scoop.get("bin") in in_zip, "scoop: bin is not in the zip")
with open(f"{zip_path}.sha256", encoding="utf-8") as f:
    check(f.read() == f"{sha256}  {zip_name}\n", "the .sha256 asset is not the zip's")
checkver = scoop.get("checkver", {})
list_url = f"{base}/api/v1/repos/quillon/lanewatch/releases?draft=false&pre-release=false&limit=1"
check(checkver.get("url") == list_url, f"scoop: checkver url {checkver.get('url')!r}")
check(checkver.get("jsonpath") == "$[0].tag_name", "scoop: checkver jsonpath")
auto = scoop.get("autoupdate", {}).get("architecture", {}).get("64bit", {})
check(auto.get("url", "").replace("$version", version) == zip_url, f"scoop: autoupdate url {auto.get('url')!r}")
check(auto.get("hash") == {"url": "$url.sha256"}, "scoop: autoupdate hash")

# Against a Gitea-shaped server holding these assets: the same paths, on the demo's origin.
def fetch(url):
    with urllib.request.urlopen(url.replace(base, demo, 1), timeout=20) as answer:
        return answer.read()

for _ in range(200):
    try:
        releases = json.loads(fetch(checkver.get("url", list_url)))
        break
    except OSError:
        time.sleep(0.1)
else:
    sys.exit("FAIL: the demo release server did not answer")
tag = releases[0]["tag_name"]  # "$[0].tag_name"
found = re.search(checkver.get("regex", "(.*)"), tag)
check(found and found.group(1) == version, f"scoop: checkver reads {tag!r} as {found and found.group(1)!r}")
check(fetch(zip_url) == zip_bytes, "the InstallerUrl does not serve the zip")
hash_file = fetch(auto.get("hash", {}).get("url", "").replace("$url", zip_url)).decode()
check(hash_file.split()[0] == sha256, "autoupdate's hash URL does not serve the zip's hash")

for what in failures:
    print(f"FAIL: {what}")
sys.exit(1 if failures else 0)
EOF

[ "$failures" -eq 0 ] && echo "PASS: winget and scoop manifests of $version"
[ "$failures" -eq 0 ]
