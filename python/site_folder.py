"""Prints where this interpreter reads modules under an install prefix, relative to it:
    site_folder.py PREFIX
Debian's python3 reads /usr/lib/python3/dist-packages (where Debian's own packages go) and, under
any other prefix such as /usr/local, PREFIX/lib/python3.N/dist-packages; another interpreter reads
its platlib, lib/python3.N/site-packages."""
import sys
import sysconfig

prefix = sys.argv[1]
if 'deb_system' in sysconfig.get_scheme_names():
    version = '%d.%d' % sys.version_info[:2]
    print('lib/python3/dist-packages' if prefix == '/usr' else f'lib/python{version}/dist-packages')
else:
    print(sysconfig.get_path('platlib', 'posix_prefix', vars={'base': '', 'platbase': ''}).lstrip('/'))
