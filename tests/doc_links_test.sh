#!/usr/bin/env bash
# The README and docs/ lead only to files and headings that exist, and the README to
# every page of docs/; and the checker finds a broken link of each kind on a small
# page, and nothing else there.
# doc_links_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
check=$here/../tools/check-doc-links top=$here/..

"$check" "$top/README.md" "$top"/docs/*.md >"$work/pages.out"
rc=$?
[ $rc -eq 0 ] || fail "broken links in the pages (exit $rc): $(cat "$work/pages.out")"
# and every page of docs/ is one the README leads to
for page in "$top"/docs/*.md; do
  grep -qF "](docs/${page##*/})" "$top/README.md" || fail "README.md has no link to docs/${page##*/}"
done

mkdir -p "$work/page/sub"
: >"$work/page/sub/there.txt"
echo "# A heading" >"$work/page/other.md"
cat >"$work/page/page.md" <<'EOF'
# A page
## Its `second` heading, again
## Its `second` heading, again
[file](sub/there.txt) [folder](sub/) [heading](#its-second-heading-again-1) [site](https://example.org/x)
![picture](missing.png "a title")
[anchor](#no-such) [there](other.md#a-heading) [not there](other.md#nope) [up](../page/sub/gone.txt)
A `[link in code](nowhere.md)` and a paragraph line
    [continued](sub/there.txt), not code

    [indented code](nowhere.md)

```
[fenced code](nowhere.md)
```
[reference]: gone/away.md
EOF
cat >"$work/want" <<'EOF'
page.md:5: missing.png (no such file)
page.md:6: #no-such (no such heading)
page.md:6: other.md#nope (no such heading)
page.md:6: ../page/sub/gone.txt (no such file)
page.md:15: gone/away.md (no such file)
EOF
(cd "$work/page" && "$check" page.md) >"$work/got"
rc=$?
[ $rc -eq 1 ] || fail "a page with broken links: exit $rc, want 1"
diff -u "$work/want" "$work/got" || fail "the broken links reported differ from the page's"

finish doc_links
