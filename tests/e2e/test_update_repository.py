"""A chain's tills updated from the chain's own signed APT repository: the
package's publish script makes and signs the repository with a key the
chain gives it (and refuses to run without one); a till installs the fleet
package from it over loopback HTTP, and Debian's unattended-upgrades, told
the chain's origin by the README's line, installs the next version once it
is published. apt refuses the repository unsigned or signed by another key,
and the till keeps its version. A till running while unattended-upgrades
replaces it notices, and restarts into the new version once no sale is open.

The till's apt reads only what the test gives it: APT_CONFIG names a folder
standing for /etc/apt (the README's source line, keyring and
unattended-upgrades line in it), lists and cache of its own; the machine's
sources, settings and indices are neither read nor touched. The package is
installed system-wide, so that part needs root (CI runs as root) and is
skipped otherwise; it is purged again whatever happens."""
import hashlib
import http.server
import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import threading
import unittest

import package_lock
from harness import BUILD_DIR, E2E_DIR, E2E_PORT, NO_SESSION_BUS, App, PosServer, wait_for

SOURCE_DIR = os.path.normpath(os.path.join(E2E_DIR, "..", ".."))
PUBLISH = os.path.join(SOURCE_DIR, "packaging", "apt", "publish-repository")
README = os.path.join(SOURCE_DIR, "README.md")
# A fleet build of its own beside the test's, configured again for each
# version: only the version's files are compiled again.
FLEET_BUILD = os.path.join(BUILD_DIR, "update-repository-fleet")
PACKAGE = "kavru-pos"
VERSION, NEXT_VERSION = "0.1.0", "0.1.1"
PUBLISH_TOOLS = ("reprepro", "gpg", "gpgv", "dpkg-deb")
TOOLS = PUBLISH_TOOLS + ("apt-get", "unattended-upgrade", "unshare")
JOURNAL_STANDIN = os.path.join(E2E_DIR, "standins", "journald_standin.py")
# The POS page of the installed till: it says which version it runs and that
# no sale is open, and tells the test each time it loads.
TILL_PAGE = """<!doctype html><title>Till</title><p>Till</p>
<script>
  (async () => {
    const invoke = window.__KAVRU_INTERNALS__.invoke;
    const said = {};
    try {
      said.version = (await invoke("plugin:till|info")).version;
      await invoke("plugin:till|sale_open", {open: false});
    } catch (e) {
      said.error = String(e);
    }
    fetch("/beacon/loaded", {method: "POST", body: JSON.stringify(said)});
  })();
</script>"""


def run(command, env=None, check=True, timeout=900):
    """Runs `command`; a failure names its output."""
    done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=timeout)
    if check and done.returncode != 0:
        raise AssertionError("%s exited with %d:\n%s\n%s" % (
            " ".join(command), done.returncode, done.stdout[-4000:], done.stderr[-4000:]))
    return done


def readme_chain_updates():
    """What the README's "Updating a chain's tills" tells a chain: the
    origin it publishes under, the till's source line and the
    unattended-upgrades line with where it goes."""
    with open(README) as f:
        text = f.read()
    section = text.split("### Updating a chain's tills", 1)[1].split("\n## ", 1)[0]
    source = re.search(r'"(deb \[signed-by=(\S+)\] (\S+) (\S+) (\S+))"', section)
    return {
        "origin": re.search(r'--origin "([^"]+)"', section).group(1),
        "source_line": source.group(1),
        "keyring": source.group(2),
        "address": source.group(3),
        "codename": source.group(4),
        "component": source.group(5),
        "source_file": re.search(r"(/etc/apt/sources\.list\.d/\S+\.list)", section).group(1),
        "upgrades_line": re.search(r"^Unattended-Upgrade::Origins-Pattern .*$", section,
                                   re.M).group(0),
        "upgrades_file": re.search(r"`(/etc/apt/apt\.conf\.d/[^`]+)`", section).group(1),
    }


class Key:
    """A throwaway signing key in a GnuPG home of its own."""

    def __init__(self, folder, name):
        self.home = os.path.join(folder, "gnupg-" + name.split()[0].lower())
        os.makedirs(self.home, 0o700)
        self.env = dict(os.environ, GNUPGHOME=self.home)
        run(["gpg", "--batch", "--passphrase", "", "--quick-gen-key", name, "ed25519", "sign",
             "never"], env=self.env)
        listed = run(["gpg", "--batch", "--with-colons", "--list-secret-keys"], env=self.env)
        self.fingerprint = re.search(r"^fpr:+([0-9A-F]{40}):", listed.stdout, re.M).group(1)

    def export(self, path, secret=False):
        """Writes the public key (or the secret one) to `path`, readable by
        apt's own user, which checks signatures."""
        what = "--export-secret-keys" if secret else "--export"
        with open(path, "wb") as f:
            f.write(subprocess.run(["gpg", "--batch", what, self.fingerprint], env=self.env,
                                   check=True, capture_output=True).stdout)
        os.chmod(path, 0o644)
        return path

    def close(self):
        run(["gpgconf", "--homedir", self.home, "--kill", "all"], check=False)


def publish(folder, key, *packages, origin, options=()):
    """The publish script as a chain runs it, signing with `key`."""
    return run([PUBLISH, "--origin", origin, "--key", key.fingerprint, "--gnupghome", key.home,
                *options, folder, *packages])


def dummy_package(folder, version):
    """A package of the chain's, as small as one can be."""
    root = os.path.join(folder, "dummy-%s" % version)
    os.makedirs(os.path.join(root, "DEBIAN"))
    with open(os.path.join(root, "DEBIAN", "control"), "w") as f:
        f.write("Package: kavru-pos\nVersion: %s\nArchitecture: amd64\nSection: misc\n"
                "Priority: optional\nMaintainer: Kavru <support@kavru.uz>\n"
                "Description: stand-in\n" % version)
    path = os.path.join(folder, "kavru-pos_%s_amd64.deb" % version)
    run(["dpkg-deb", "--build", root, path])
    return path


def release_fields(repository, codename):
    with open(os.path.join(repository, "public", "dists", codename, "Release")) as f:
        return dict(re.findall(r"^([A-Za-z-]+): (.*)$", f.read(), re.M))


def packages_index(repository, codename, component="main"):
    path = os.path.join(repository, "public", "dists", codename, component, "binary-amd64",
                        "Packages")
    with open(path) as f:
        return [dict(re.findall(r"^([A-Za-z-]+): (.*)$", stanza, re.M))
                for stanza in f.read().split("\n\n") if stanza.strip()]


def pool_files(repository):
    found = []
    for root, _, files in os.walk(os.path.join(repository, "public", "pool")):
        found += [os.path.relpath(os.path.join(root, f), os.path.join(repository, "public"))
                  for f in files]
    return sorted(found)


class PublishScript(unittest.TestCase):
    """The script alone, over stand-in packages: no root needed."""

    ORIGIN = "Kavru Chain Test"

    def setUp(self):
        missing = [tool for tool in PUBLISH_TOOLS if not shutil.which(tool)]
        self.assertEqual(missing, [], "scripts/deps.sh installs them")
        self.work = tempfile.mkdtemp(prefix="kavru-publish-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.key = Key(self.work, "Kavru chain test <tills@chain.invalid>")
        self.addCleanup(self.key.close)
        self.keyring = self.key.export(os.path.join(self.work, "chain.gpg"))
        # Every path quoted: a space, a quote and a glob in the folder's name.
        self.repository = os.path.join(self.work, "the chain's repo [*]")
        self.packages = {v: dummy_package(self.work, v) for v in ("1.0.0", "1.0.1")}

    def assert_signed_and_whole(self, codename="bookworm", component="main"):
        """apt's checks of a repository: the indices signed by the chain's
        key, inline and detached, and each index as the Release lists it."""
        dists = os.path.join(self.repository, "public", "dists", codename)
        run(["gpgv", "--keyring", self.keyring, os.path.join(dists, "InRelease")])
        run(["gpgv", "--keyring", self.keyring, os.path.join(dists, "Release.gpg"),
             os.path.join(dists, "Release")])
        with open(os.path.join(dists, "Release")) as f:
            sha256 = f.read().split("SHA256:\n", 1)[1]
        listed = re.findall(r"^ ([0-9a-f]{64}) +(\d+) (\S+)$", sha256, re.M)
        self.assertIn("%s/binary-amd64/Packages" % component, [name for _, _, name in listed])
        for digest, size, name in listed:
            path = os.path.join(dists, name)
            with open(path, "rb") as f:
                data = f.read()
            self.assertEqual((hashlib.sha256(data).hexdigest(), len(data)),
                             (digest, int(size)), name)

    def test_it_refuses_to_run_without_a_key_it_was_given(self):
        deb = self.packages["1.0.0"]
        cases = [
            ([], "no signing key"),
            (["--key", "yes"], "no secret key 'yes'"),
            (["--key", "default"], "no secret key 'default'"),
            (["--key", "0" * 40], "no secret key"),
            (["--keyring", self.keyring], "holds no secret key"),
            (["--keyring", os.path.join(self.work, "absent.gpg")], "no such keyring"),
            (["--key", self.key.fingerprint, "--keyring", self.keyring], "two keys"),
        ]
        for options, said in cases:
            with self.subTest(options=options):
                done = run([PUBLISH, "--origin", self.ORIGIN, "--gnupghome", self.key.home,
                            *options, self.repository, deb], check=False)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(said, done.stderr)
                self.assertFalse(os.path.exists(self.repository))
        done = run([PUBLISH, "--key", self.key.fingerprint, "--gnupghome", self.key.home,
                    self.repository, deb], check=False)
        self.assertIn("no origin", done.stderr)
        for origin in ("Chain, Two", 'Chain "Two"', "Chain\nOrigin: Debian"):
            with self.subTest(origin=origin):
                done = run([PUBLISH, "--origin", origin, "--key", self.key.fingerprint,
                            "--gnupghome", self.key.home, self.repository, deb], check=False)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertFalse(os.path.exists(self.repository))

    def test_publishing_again_and_the_next_version_keeps_it_signed_and_whole(self):
        steps = [
            (self.packages["1.0.0"], "1.0.0"),
            (self.packages["1.0.0"], "1.0.0"),  # the same again: nothing changes
            (self.packages["1.0.1"], "1.0.1"),  # the next version replaces it
            (self.packages["1.0.0"], "1.0.1"),  # an older one never does
        ]
        for deb, published in steps:
            with self.subTest(deb=os.path.basename(deb)):
                publish(self.repository, self.key, deb, origin=self.ORIGIN)
                self.assert_signed_and_whole()
                self.assertEqual([(p["Package"], p["Version"]) for p in
                                  packages_index(self.repository, "bookworm")],
                                 [(PACKAGE, published)])
                self.assertEqual(pool_files(self.repository),
                                 ["pool/main/k/kavru-pos/kavru-pos_%s_amd64.deb" % published])
                release = release_fields(self.repository, "bookworm")
                self.assertEqual((release["Origin"], release["Label"], release["Codename"],
                                  release["Components"]),
                                 (self.ORIGIN, self.ORIGIN, "bookworm", "main"))

    def test_a_version_built_again_is_refused_and_the_repository_kept(self):
        publish(self.repository, self.key, self.packages["1.0.1"], origin=self.ORIGIN)
        rebuilt = os.path.join(self.work, "rebuilt")
        os.makedirs(rebuilt)
        shutil.copytree(os.path.join(self.work, "dummy-1.0.1"), os.path.join(rebuilt, "root"))
        with open(os.path.join(rebuilt, "root", "changed"), "w") as f:
            f.write("other bytes\n")
        deb = os.path.join(rebuilt, "kavru-pos_1.0.1_amd64.deb")
        run(["dpkg-deb", "--build", os.path.join(rebuilt, "root"), deb])
        done = run([PUBLISH, "--origin", self.ORIGIN, "--key", self.key.fingerprint,
                    "--gnupghome", self.key.home, self.repository, deb], check=False)
        self.assertNotEqual(done.returncode, 0)
        self.assert_signed_and_whole()
        with open(os.path.join(self.repository, "public", pool_files(self.repository)[0]),
                  "rb") as published, open(self.packages["1.0.1"], "rb") as first:
            self.assertEqual(published.read(), first.read())

    def test_the_package_carries_it_as_an_example(self):
        root = os.path.join(self.work, "root")
        run(["cmake", "--install", BUILD_DIR, "--prefix", root + "/usr", "--component",
             "apt_examples"])
        installed = os.path.join(root, "usr/share/doc/kavru-pos/examples/apt/publish-repository")
        self.assertTrue(os.access(installed, os.X_OK))
        with open(installed, "rb") as copy, open(PUBLISH, "rb") as source:
            self.assertEqual(copy.read(), source.read())

    def test_the_options_name_the_distribution_and_a_keyring_file_signs(self):
        secret = self.key.export(os.path.join(self.work, "secret.gpg"), secret=True)
        run([PUBLISH, "--origin", self.ORIGIN, "--label", "Chain tills", "--codename", "trixie",
             "--component", "tills", "--keyring", secret, self.repository,
             self.packages["1.0.0"]], env=dict(os.environ, GNUPGHOME=os.path.join(
                 self.work, "no-such-home")))
        self.assert_signed_and_whole("trixie", "tills")
        release = release_fields(self.repository, "trixie")
        self.assertEqual((release["Origin"], release["Label"], release["Components"]),
                         (self.ORIGIN, "Chain tills", "tills"))
        self.assertEqual(pool_files(self.repository),
                         ["pool/tills/k/kavru-pos/kavru-pos_1.0.0_amd64.deb"])


def build_fleet_package(version, out):
    """The fleet package at `version`, built in the test's own fleet tree,
    its POS address this run's loopback server."""
    run(["cmake", "-S", SOURCE_DIR, "-B", FLEET_BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
         "-DKAVRU_FLEET=ON", "-DKAVRU_BUILD_TESTS=OFF", "-DKAVRU_VERSION=" + version,
         "-DKAVRU_POS_URL=http://127.0.0.1:%d/" % E2E_PORT])
    jobs = str(min(6, len(os.sched_getaffinity(0))))
    run(["cmake", "--build", FLEET_BUILD, "-j", jobs], timeout=1800)
    run(["cpack", "-G", "DEB", "--config", os.path.join(FLEET_BUILD, "CPackConfig.cmake"),
         "-B", out])
    return os.path.join(out, "kavru-pos_%s_amd64.deb" % version)


class LoopbackServer:
    """The chain's web server on 127.0.0.1, on a free port, serving
    whichever folder `serve` last named."""

    def __init__(self):
        self.folder = None
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.folder, **kwargs)

            def log_message(self, *args):
                pass

            def send_head(self):
                # apt asks whether an index changed since the time it has,
                # which http.server compares to the second: an index
                # published again within that second would look unchanged.
                del self.headers["If-Modified-Since"]
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.address = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def serve(self, folder):
        self.folder = folder

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class TillApt:
    """The till's apt, set up as the README says, in a folder standing for
    /etc/apt: APT_CONFIG points apt and unattended-upgrades at it."""

    def __init__(self, folder, readme, address, keyring):
        self.folder = folder
        etc = os.path.join(folder, "etc", "apt")
        for sub in ("apt.conf.d", "sources.list.d", "preferences.d", "keyrings"):
            os.makedirs(os.path.join(etc, sub))
        relative = lambda path: os.path.join(folder, path.lstrip("/"))  # noqa: E731
        self.keyring = relative(readme["keyring"])
        shutil.copy(keyring, self.keyring)
        os.chmod(self.keyring, 0o644)
        line = readme["source_line"].replace(readme["keyring"], self.keyring).replace(
            readme["address"], address)
        with open(relative(readme["source_file"]), "w") as f:
            f.write(line + "\n")
        with open(relative(readme["upgrades_file"]), "w") as f:
            f.write(readme["upgrades_line"] + "\n")
        config = os.path.join(folder, "apt.conf")
        with open(config, "w") as f:
            f.write("\n".join([
                'Dir::Etc "%s/";' % etc,
                'Dir::Etc::main "apt.conf";',
                'Dir::Etc::parts "apt.conf.d";',
                'Dir::Etc::sourcelist "sources.list";',
                'Dir::Etc::sourceparts "sources.list.d";',
                'Dir::Etc::preferences "preferences";',
                'Dir::Etc::preferencesparts "preferences.d";',
                'Dir::State::lists "%s/lists/";' % folder,
                'Dir::Cache "%s/cache/";' % folder,
                'DPkg::Lock::Timeout "300";',
                # Run now, whatever the machine's power or network says.
                'Unattended-Upgrade::OnlyOnACPower "false";',
                'Unattended-Upgrade::Skip-Updates-On-Metered-Connections "false";',
                'Unattended-Upgrade::LogDir "%s/log/";' % folder,
                ""]))
        for sub in ("lists/partial", "cache/archives/partial", "log"):
            os.makedirs(os.path.join(folder, sub))
        self.env = dict(os.environ, APT_CONFIG=config, DEBIAN_FRONTEND="noninteractive")

    def apt_get(self, *args, check=True):
        return run(["apt-get", "-y", "--no-install-recommends", *args], env=self.env, check=check)

    def unattended_upgrade(self):
        return run(["unattended-upgrade", "-d"], env=self.env)

    def candidate(self):
        policy = run(["apt-cache", "policy", PACKAGE], env=self.env).stdout
        found = re.search(r"Candidate: (\S+)", policy)
        return found.group(1) if found else None


def journal_entries(log, event):
    """The entries of `event` the journal stand-in got, in order."""
    try:
        with open(log) as f:
            entries = [json.loads(line) for line in f if line.endswith("\n")]
    except FileNotFoundError:
        return []
    return [e for e in entries if e.get("KAVRU_EVENT") == event]


def installed_version():
    done = run(["dpkg-query", "-W", "-f=${Status} ${Version}", PACKAGE], check=False)
    status = done.stdout.split()
    return status[-1] if done.returncode == 0 and status[:3] == ["install", "ok",
                                                                   "installed"] else None


class UpdateFromRepository(unittest.TestCase):
    """A fleet till, from its first install to the next version, through the
    chain's repository and unattended-upgrades."""

    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("installing a package needs root")
        missing = [tool for tool in TOOLS if not shutil.which(tool)]
        if missing:
            raise AssertionError("missing %s: scripts/deps.sh installs them" % missing)
        cls.readme = readme_chain_updates()
        cls.out = tempfile.mkdtemp(prefix="kavru-fleet-debs-")
        cls.debs = {v: build_fleet_package(v, cls.out) for v in (VERSION, NEXT_VERSION)}
        cls.lock = package_lock.hold()
        if installed_version() is not None:
            cls.tearDownClass()
            raise AssertionError("%s is installed already: the test would replace it" % PACKAGE)

    @classmethod
    def tearDownClass(cls):
        cls.lock.close()
        shutil.rmtree(cls.out, ignore_errors=True)

    def setUp(self):
        # Readable by apt's own user, which fetches and checks the indices.
        self.work = tempfile.mkdtemp(prefix="kavru-update-")
        os.chmod(self.work, 0o755)
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.key = Key(self.work, "Toshkent Bozor tills")
        self.addCleanup(self.key.close)
        self.keyring = self.key.export(os.path.join(self.work, "chain.gpg"))
        self.server = LoopbackServer()
        self.addCleanup(self.server.close)
        # Whatever happens, the package goes again.
        self.addCleanup(self.purge)
        self.new_till("till")

    def new_till(self, name):
        """A till of its own and an empty repository of the chain's."""
        self.repository = os.path.join(self.work, name, "repository")
        self.server.serve(os.path.join(self.repository, "public"))
        self.apt = TillApt(os.path.join(self.work, name, "apt"), self.readme, self.server.address,
                         self.keyring)

    def purge(self):
        run(["dpkg", "--purge", PACKAGE])
        self.assertIsNone(installed_version())
        self.assertFalse(os.path.exists("/usr/bin/kavru-pos"))

    def publish(self, version, key=None):
        publish(self.repository, key or self.key, self.debs[version],
                origin=self.readme["origin"],
                options=["--codename", self.readme["codename"], "--component",
                         self.readme["component"]])

    def install_first_version(self):
        """The till's first install, as the README says: N from the chain's
        repository."""
        self.publish(VERSION)
        self.apt.apt_get("update")
        self.assertEqual(self.apt.candidate(), VERSION)
        self.apt.apt_get("install", PACKAGE)
        self.assertEqual(installed_version(), VERSION)

    def test_unattended_upgrades_installs_the_next_version_published(self):
        self.install_first_version()
        self.publish(NEXT_VERSION)
        # The till's daily fetch of the indices, then its daily upgrade.
        self.apt.apt_get("update")
        self.assertEqual(self.apt.candidate(), NEXT_VERSION)
        self.apt.unattended_upgrade()
        self.assertEqual(installed_version(), NEXT_VERSION)
        self.assertTrue(os.access("/usr/bin/kavru-pos", os.X_OK))

    def test_apt_refuses_the_repository_unsigned_or_signed_by_another_key(self):
        other = Key(self.work, "Someone else")
        self.addCleanup(other.close)
        dists = lambda: os.path.join(  # noqa: E731
            self.repository, "public", "dists", self.readme["codename"])

        def next_version_unsigned():
            self.publish(NEXT_VERSION)
            for name in ("InRelease", "Release.gpg"):
                os.remove(os.path.join(dists(), name))
            return "is no longer signed"  # as a till that had it signed is told

        def next_version_signed_by_another_key():
            self.publish(NEXT_VERSION, key=other)
            return "NO_PUBKEY %s" % other.fingerprint[-16:]

        # A till that has the chain's version keeps it: apt keeps the
        # indices it had, so unattended-upgrades sees nothing new.
        for case in (next_version_unsigned, next_version_signed_by_another_key):
            with self.subTest(case=case.__name__):
                self.new_till(case.__name__)
                self.install_first_version()
                said = case()
                update = self.apt.apt_get("update", check=False)
                self.assertIn(said, update.stdout + update.stderr)
                self.assertEqual(self.apt.candidate(), VERSION)
                self.apt.unattended_upgrade()
                self.assertEqual(installed_version(), VERSION)
                self.purge()

        # A new till never installs it.
        for case in ("unsigned", "signed by another key"):
            with self.subTest(case="first install " + case):
                self.new_till("first-install-" + case.split()[0])
                self.publish(VERSION, key=other)
                if case == "unsigned":
                    for name in ("InRelease", "Release.gpg"):
                        os.remove(os.path.join(dists(), name))
                update = self.apt.apt_get("update", check=False)
                self.assertNotEqual(update.returncode, 0, update.stdout)
                self.assertIn("is not signed" if case == "unsigned" else
                              "NO_PUBKEY %s" % other.fingerprint[-16:],
                              update.stdout + update.stderr)
                self.assertIn(self.apt.candidate(), (None, "(none)"))
                install = self.apt.apt_get("install", PACKAGE, check=False)
                self.assertNotEqual(install.returncode, 0, install.stdout)
                self.assertIsNone(installed_version())

    def start_installed_till(self):
        """The installed program, as its session starts it, with the test's
        POS page; its journal entries go to a stand-in journal, whose log
        this returns with the till."""
        server = PosServer().start()
        self.addCleanup(server.stop)
        server.route("/", TILL_PAGE)
        log = os.path.join(self.work, "journal.jsonl")
        wrapper = os.path.join(self.work, "till-session")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\nexec unshare --mount --propagation private python3 %s %s %s\n"
                    % tuple(map(shlex.quote, (JOURNAL_STANDIN, log, "/usr/bin/kavru-pos"))))
        os.chmod(wrapper, 0o755)
        till = App(program=wrapper, env=NO_SESSION_BUS, test_program=False).start()
        self.addCleanup(till.cleanup)
        return server, till, log

    def test_the_running_till_restarts_into_the_update_once_no_sale_is_open(self):
        self.install_first_version()
        server, till, log = self.start_installed_till()
        self.assertEqual(server.wait_beacon("loaded", timeout=60), {"version": VERSION})
        pid = till.proc.pid

        # unattended-upgrades replaces the program under the running till.
        self.publish(NEXT_VERSION)
        self.apt.apt_get("update")
        self.apt.unattended_upgrade()
        self.assertEqual(installed_version(), NEXT_VERSION)
        noticed = wait_for(lambda: journal_entries(log, "update-noticed"), timeout=60)
        self.assertEqual(noticed[0]["KAVRU_VERSION"], VERSION)
        self.assertIn("/usr/bin/kavru-pos", noticed[0]["KAVRU_REPLACED"])
        # Once the update settled and the keys were quiet for a minute: the
        # page said no sale is open.
        restarted = wait_for(lambda: journal_entries(log, "update-restart"), timeout=240)
        self.assertIn("no sale is open", restarted[0]["KAVRU_REASON"])

        # The same process, now the new version, on the POS page again.
        try:
            # A new program and web process starting: slow on a busy machine.
            loaded = server.wait_beacon("loaded", timeout=120)
        except TimeoutError:
            with open(log) as f:
                self.fail("the new version never loaded the page; its journal:\n" + f.read())
        self.assertEqual(loaded, {"version": NEXT_VERSION})
        self.assertIsNone(till.proc.poll())
        self.assertEqual(till.proc.pid, pid)
        started = wait_for(lambda: journal_entries(log, "started")[1:], timeout=30)
        self.assertEqual([e["KAVRU_VERSION"] for e in journal_entries(log, "started")],
                         [VERSION, NEXT_VERSION])
        self.assertEqual(started[0]["KAVRU_UPDATED_FROM"], VERSION)
        after_update = journal_entries(log, "started-after-update")
        self.assertEqual([(e["KAVRU_UPDATED_FROM"], e["KAVRU_VERSION"]) for e in after_update],
                         [(VERSION, NEXT_VERSION)])
        self.assertEqual(journal_entries(log, "started-after-abnormal-end"), [])
        self.assertEqual(journal_entries(log, "update-restart-failed"), [])


if __name__ == "__main__":
    unittest.main()
