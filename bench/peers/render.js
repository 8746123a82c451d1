#!/usr/bin/env node
// Peer B of the speed comparison: the psapgen job done with js-yaml and
// Handlebars.
//
// Reads the site data with js-yaml, derives the same render model (SBC host
// names, zone domain, addresses without prefix length, srx1/srx2, Inc) and
// renders a Handlebars template once per SBC node into
// <cwd>/<client>/<hostname>.yaml, printing the same progress lines.
//
// Usage: render.js -data SITE.yaml -template TEMPLATE.hbs
// (handlebars and js-yaml are found through NODE_PATH)
'use strict';

const fs = require('fs');
const path = require('path');
const Handlebars = require('handlebars');
const yaml = require('js-yaml');

// A scalar of the site data as text; null gives the empty text.
function text(value) {
  if (value === null || value === undefined) return '';
  return String(value);
}

function withoutPrefixLength(address) {
  const slash = address.indexOf('/');
  return slash < 0 ? address : address.slice(0, slash);
}

function emptyNode() {
  return {Idx: 0, Hostname: '', Ip6: '', Ip4: '', Ip6Nomask: '', Ip4Nomask: ''};
}

function derive(site) {
  site = site || {};
  const labels = site['sbc:labels'] || {};
  const sbcNetwork = site['sbc:network'] || [];
  const srxNetwork = site['srx:network'] || [];
  for (const [key, entries] of [['sbc:network', sbcNetwork], ['srx:network', srxNetwork]]) {
    if (entries.length < 2) {
      throw new Error(`site data: ${key} needs at least 2 entries, it has ${entries.length}`);
    }
  }
  const name = text(site['psap:dns:name']);
  const client = text(labels['zel:client']);
  const zone = client + '.' + text(site['psap:dns:domain']);
  const sbc = sbcNetwork.slice(0, 2).map((pair, k) => {
    const ip6 = text(pair.ip6);
    const ip4 = text(pair.ip4);
    return {Idx: k + 1, Hostname: `sbc${k}-${name}.${zone}`, Ip6: ip6, Ip4: ip4,
            Ip6Nomask: withoutPrefixLength(ip6), Ip4Nomask: withoutPrefixLength(ip4)};
  });
  const srx = srxNetwork.slice(0, 2).map((pair, k) => (
    {Idx: k + 1, Hostname: `srx${k + 1}`, Ip6: text(pair.ip6), Ip4: text(pair.ip4),
     Ip6Nomask: '', Ip4Nomask: ''}));
  return {
    PsapDnsShortName: name,
    DnsZoneDomain: zone,
    SSHKeyName: text(site['ssh:key:name']),
    SSHKeyString: text(site['ssh:key:string']),
    ASN: text(site['psap:asn']),
    Client: client,
    SbcData: sbc,
    SbcCurrent: emptyNode(),
    SrxData: srx,
    ClusterNetPrefixIp6: text(site['cluster:net:prefix:ip6']),
  };
}

const ESCAPES = {'\x07': '\\a', '\b': '\\b', '\f': '\\f', '\n': '\\n', '\r': '\\r',
                 '\t': '\\t', '\v': '\\v', '\\': '\\\\', '"': '\\"'};

// A double-quoted text with backslash escapes, as printf's %q writes it.
function quoted(value) {
  let out = '"';
  for (const ch of String(value)) {
    const code = ch.codePointAt(0);
    if (ESCAPES[ch]) out += ESCAPES[ch];
    else if (code < 0x20 || code === 0x7f) out += '\\x' + code.toString(16).padStart(2, '0');
    else out += ch;
  }
  return out + '"';
}

// printf with the directives the templates use: %s, %d (with a zero flag and
// a width), %q and %%.
function printf(format, ...args) {
  let next = 0;
  return format.replace(/%(0?)(\d*)([sdq%])/g, (all, zero, width, verb) => {
    if (verb === '%') return '%';
    const arg = args[next++];
    let out = verb === 'q' ? quoted(arg) : String(arg);
    if (width) {
      const n = Number(width);
      if (zero && verb === 'd') {
        const negative = out.startsWith('-');
        const digits = negative ? out.slice(1) : out;
        out = (negative ? '-' : '') + digits.padStart(n - (negative ? 1 : 0), '0');
      } else {
        out = out.padStart(n, ' ');
      }
    }
    return out;
  });
}

// Helpers take Handlebars' options object as their last argument.
function withoutOptions(args) {
  return Array.prototype.slice.call(args, 0, -1);
}

function registerHelpers(hbs) {
  hbs.registerHelper('Inc', (n) => n + 1);
  hbs.registerHelper('dec', (n) => n - 1);
  hbs.registerHelper('eq', (a, b) => a === b);
  hbs.registerHelper('gt', (a, b) => a > b);
  hbs.registerHelper('len', (v) => v.length);
  hbs.registerHelper('printf', function () {
    return printf(...withoutOptions(arguments));
  });
}

function parseArgs(argv) {
  const options = {data: '', template: ''};
  for (let i = 0; i < argv.length; i++) {
    let name = argv[i].replace(/^-+/, '');
    let value;
    const equals = name.indexOf('=');
    if (equals >= 0) {
      value = name.slice(equals + 1);
      name = name.slice(0, equals);
    } else {
      value = argv[++i] ?? '';
    }
    if (!(name in options)) throw new Error(`unknown option -${name}`);
    options[name] = value;
  }
  return options;
}

function utcTimestamp(now) {
  return now.toISOString().slice(0, 19).replace('T', ' ');
}

function main(argv) {
  const options = parseArgs(argv);
  const site = yaml.load(fs.readFileSync(options.data, 'utf8'));
  const hbs = Handlebars.create();
  registerHelpers(hbs);
  const template = hbs.compile(fs.readFileSync(options.template, 'utf8'),
                               {noEscape: true, ignoreStandalone: true, preventIndent: true,
                                strict: true});
  const psap = derive(site);

  const directory = path.join(process.cwd(), psap.Client);
  process.stdout.write(utcTimestamp(new Date()) + '\n');
  fs.mkdirSync(directory, {recursive: true});
  const files = psap.SbcData.map((node) => {
    const file = directory + '/' + node.Hostname + '.yaml';
    process.stdout.write('Create file: ' + file + '\n');
    return fs.openSync(file, 'w');
  });
  psap.SbcData.forEach((node, k) => {
    fs.writeSync(files[k], template(Object.assign({}, psap, {SbcCurrent: Object.assign({}, node)})));
    fs.closeSync(files[k]);
  });
}

main(process.argv.slice(2));
